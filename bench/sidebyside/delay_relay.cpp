#include "delay_relay.h"

#include <sys/socket.h>
#include <unistd.h>

namespace {

// What the relay holds each way: more than a 20 Mbit/s link carries in 80 ms.
constexpr size_t kMaxQueuedBytes = 256 * 1024;

} // namespace

DelayRelay::DelayRelay(
    int listener, int upstream, sockaddr_in target, std::chrono::milliseconds oneWay)
    : m_listener(listener)
    , m_upstream(upstream)
    , m_delay(oneWay)
    , m_connector([this, target] { connectBoth(target); })
{
}

DelayRelay::~DelayRelay()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        for (const int fd : { m_listener, m_upstream, m_downstream })
            if (fd >= 0)
                shutdown(fd, SHUT_RDWR); // wakes accept, connect, recv and send
    }
    m_connector.join();
    for (Lane* lane : { &m_toServer, &m_toViewer })
        end(*lane);
    for (std::thread& t : m_threads)
        t.join();
    for (const int fd : { m_listener, m_upstream, m_downstream })
        if (fd >= 0)
            close(fd);
}

void DelayRelay::connectBoth(sockaddr_in target)
{
    const int viewer = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    std::lock_guard lock(m_mutex);
    if (viewer < 0)
        return;
    m_downstream = viewer;
    if (m_stopping
        || connect(m_upstream, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
        shutdown(viewer, SHUT_RDWR);
        return;
    }
    m_toServer.from = m_toViewer.to = viewer;
    m_toServer.to = m_toViewer.from = m_upstream;
    for (Lane* lane : { &m_toServer, &m_toViewer }) {
        m_threads.emplace_back([this, lane] { readInto(*lane); });
        m_threads.emplace_back([this, lane] { writeFrom(*lane); });
    }
}

void DelayRelay::end(Lane& lane)
{
    std::lock_guard lock(lane.mutex);
    lane.ended = true;
    lane.changed.notify_all();
}

void DelayRelay::readInto(Lane& lane)
{
    std::vector<uint8_t> buffer(64 * 1024);
    for (;;) {
        const ssize_t n = recv(lane.from, buffer.data(), buffer.size(), 0);
        if (n <= 0)
            break;
        std::unique_lock lock(lane.mutex);
        lane.changed.wait(lock, [&] { return lane.ended || lane.queuedBytes < kMaxQueuedBytes; });
        if (lane.ended)
            break;
        lane.queue.push_back({ Clock::now() + m_delay, { buffer.begin(), buffer.begin() + n } });
        lane.queuedBytes += size_t(n);
        lane.changed.notify_all();
    }
    end(lane);
}

void DelayRelay::writeFrom(Lane& lane)
{
    std::unique_lock lock(lane.mutex);
    for (;;) {
        lane.changed.wait(lock, [&] { return lane.ended || !lane.queue.empty(); });
        if (lane.queue.empty())
            break;
        lane.changed.wait_until(lock, lane.queue.front().due, [&] { return false; });
        Chunk chunk = std::move(lane.queue.front());
        lane.queue.pop_front();
        lane.queuedBytes -= chunk.bytes.size();
        lane.changed.notify_all();
        lock.unlock();
        for (size_t sent = 0; sent < chunk.bytes.size();) {
            const ssize_t n
                = send(lane.to, chunk.bytes.data() + sent, chunk.bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                shutdown(lane.from, SHUT_RDWR); // the other end is gone: stop reading too
                return;
            }
            sent += size_t(n);
            if (&lane == &m_toViewer)
                m_bytesToViewer += uint64_t(n);
        }
        lock.lock();
    }
    shutdown(lane.to, SHUT_WR); // passes the end of the stream on
}
