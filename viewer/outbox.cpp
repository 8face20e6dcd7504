#include "outbox.h"

namespace {

// Far more than a remote's presses can fill while the server reads; beyond it the server has
// stopped reading, and the connection's own time-out ends it.
constexpr size_t kMostWaiting = 1 << 20;

} // namespace

Outbox::~Outbox()
{
    stop();
    join();
}

void Outbox::join()
{
    if (m_writer.joinable())
        m_writer.join();
}

void Outbox::put(const void* message, size_t size)
{
    {
        std::lock_guard lock(m_queueMutex);
        if (m_stopped || m_waiting.size() + size > kMostWaiting)
            return;
        m_waiting.append(static_cast<const char*>(message), size);
    }
    m_queued.notify_one();
}

bool Outbox::writeWaiting()
{
    std::string batch;
    {
        std::lock_guard lock(m_queueMutex);
        batch.swap(m_waiting);
        m_writing = !batch.empty();
    }
    const bool written
        = batch.empty() || m_stream.WriteExact(batch.data(), static_cast<int>(batch.size()));
    {
        std::lock_guard lock(m_queueMutex);
        m_writing = false;
    }
    m_written.notify_all();
    return written;
}

bool Outbox::write(const void* message, size_t size)
{
    std::lock_guard writing(m_writeLock);
    return writeWaiting()
        && m_stream.WriteExact(static_cast<const char*>(message), static_cast<int>(size));
}

void Outbox::start()
{
    m_writer = std::thread([this] { writeLoop(); });
}

bool Outbox::drain(std::chrono::milliseconds limit)
{
    // With no writer nothing would ever go.
    if (!m_writer.joinable())
        return false;
    std::unique_lock lock(m_queueMutex);
    return m_written.wait_for(lock, limit, [this] { return m_waiting.empty() && !m_writing; });
}

void Outbox::stop()
{
    {
        std::lock_guard lock(m_queueMutex);
        m_stopped = true;
        m_waiting.clear();
    }
    m_queued.notify_one();
}

void Outbox::writeLoop()
{
    for (;;) {
        {
            std::unique_lock lock(m_queueMutex);
            m_queued.wait(lock, [this] { return m_stopped || !m_waiting.empty(); });
            if (m_stopped)
                return;
        }
        std::lock_guard writing(m_writeLock);
        writeWaiting();
    }
}
