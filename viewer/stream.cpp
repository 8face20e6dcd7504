#include "stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

int Stream::ReadAhead::take(char* out, int n)
{
    const int count = std::min(n, buffered());
    memcpy(out, bytes + start, count);
    start += count;
    return count;
}

bool Stream::open(int sock)
{
    std::lock_guard lock(m_openMutex);
    if (m_aborted)
        return false;
    m_sock = sock;
    m_shutDown = false;
    m_recordLayer = nullptr;
    m_ahead.start = m_ahead.end = 0;
    m_delivered = 0;
    return true;
}

void Stream::close()
{
    std::lock_guard lock(m_openMutex);
    const int sock = m_sock.exchange(-1);
    if (sock >= 0)
        ::close(sock);
}

void Stream::shutDown()
{
    m_shutDown = true;
    const int sock = m_sock.load();
    if (sock >= 0)
        shutdown(sock, SHUT_RDWR);
}

void Stream::abort()
{
    std::lock_guard lock(m_openMutex);
    m_aborted = true;
    shutDown();
}

bool Stream::aborted() const
{
    std::lock_guard lock(m_openMutex);
    return m_aborted;
}

bool Stream::transferFailed(ssize_t moved, const char* errorText, const char* closedVerb) const
{
    if (isShutDown())
        return false;
    if (moved < 0)
        m_report.systemError(errorText, errno);
    else if (closedVerb)
        m_report.say("%s failed\n", closedVerb);
    return false;
}

bool Stream::nothingToRead() const
{
    char byte;
    return (!m_recordLayer || !m_recordLayer->hasPending())
        && recv(socket(), &byte, 1, MSG_PEEK | MSG_DONTWAIT) < 0
        && (errno == EAGAIN || errno == EWOULDBLOCK);
}

void Stream::beginMessage(std::chrono::milliseconds limit)
{
    m_messageDeadline = std::chrono::steady_clock::now() + limit;
}

bool Stream::boundTheWait()
{
    timeval timeout {};
    if (m_messageDeadline) {
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
            *m_messageDeadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            errno = ETIMEDOUT;
            return false;
        }
        timeout = { static_cast<time_t>(left.count() / 1000000),
            static_cast<suseconds_t>(left.count() % 1000000) };
    } else if (!m_bReceiveTimeoutSet) {
        return true;
    }
    setsockopt(socket(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    m_bReceiveTimeoutSet = m_messageDeadline.has_value();
    return true;
}

ssize_t Stream::receive(char* buf, int n)
{
    const int sock = socket();
    if (m_recordLayer) {
        if (!m_recordLayer->hasPending()) {
            if (m_waitHook && nothingToRead())
                m_waitHook();
            if (!boundTheWait())
                return -1;
        }
        return m_recordLayer->receive(buf, static_cast<size_t>(n));
    }
    const ssize_t received = recv(sock, buf, n, MSG_DONTWAIT);
    if (received >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
        return received;
    if (m_waitHook)
        m_waitHook();
    if (!boundTheWait())
        return -1;
    // A close then reads as a close, not as the try that found nothing yet.
    errno = 0;
    return recv(sock, buf, n, 0);
}

bool Stream::refill(const char* closedVerb)
{
    m_ahead.start = m_ahead.end = 0;
    const ssize_t received = receive(m_ahead.bytes, readAheadBytes);
    if (received <= 0)
        return transferFailed(received, ": read", closedVerb);
    m_ahead.end = static_cast<int>(received);
    return true;
}

bool Stream::read(char* buf, int n, const char* closedVerb)
{
    if (n <= 0)
        return true;
    // A stop ends the reading at once, even in the middle of bytes already here.
    if (isShutDown())
        return false;
    int total = m_ahead.take(buf, n);
    // Bulk data (Raw pixels) goes straight into the caller's memory, with no copy between.
    if (n >= readAheadBytes) {
        while (total < n) {
            const ssize_t moved = receive(buf + total, n - total);
            if (moved <= 0)
                return transferFailed(moved, ": read", closedVerb);
            total += static_cast<int>(moved);
        }
        m_delivered += n;
        return true;
    }
    for (; total < n; total += m_ahead.take(buf + total, n - total)) {
        if (!refill(closedVerb))
            return false;
    }
    m_delivered += n;
    return true;
}

bool Stream::ReadExact(char* buf, int n)
{
    return read(buf, n, "read");
}

bool Stream::ReadExactQuietly(char* buf, int n)
{
    return read(buf, n, nullptr);
}

bool Stream::WriteExact(const char* buf, int n)
{
    std::lock_guard lock(m_writeMutex);
    for (int done = 0; done < n;) {
        const size_t left = static_cast<size_t>(n - done);
        const ssize_t moved = m_recordLayer ? m_recordLayer->transmit(buf + done, left)
                                            : send(socket(), buf + done, left, MSG_NOSIGNAL);
        if (moved <= 0)
            return transferFailed(moved, ": write", "write");
        done += static_cast<int>(moved);
    }
    return true;
}

void Stream::waitUntilReadable(const timespec& timeout) const
{
    if (BufferedBytes() > 0)
        return;
    pollfd readable { socket(), POLLIN, 0 };
    ppoll(&readable, 1, &timeout, nullptr);
}
