// The client messages of a session, written in the order they were given. Any thread may put a
// message in without waiting on the socket: a writer thread of the outbox's writes it. The
// session's own thread writes its messages itself, after whatever waits before them, so that it
// learns whether they went out.
#pragma once

#include "stream.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class Outbox {
public:
    explicit Outbox(Stream& stream)
        : m_stream(stream)
    {
    }
    // Stops the writer and joins it.
    ~Outbox();
    Outbox(const Outbox&) = delete;
    Outbox& operator=(const Outbox&) = delete;

    // Any thread: queues the message for the writer; dropped once the outbox has stopped, or
    // while more than a fixed amount waits (a server that stopped reading).
    void put(const void* message, size_t size);
    // The session's thread: writes what waits and then the message; false when a write failed.
    bool write(const void* message, size_t size);
    // Starts the writer thread; what was put before goes out first. Once.
    void start();
    // Any thread but the writer: waits until what was put has been written, or limit has
    // passed (a server that stopped reading); true when it all went.
    bool drain(std::chrono::milliseconds limit);
    // Any thread: the writer ends after its current write; what still waits is dropped.
    void stop();
    // Waits for the writer to end, after stop. Not on the writer itself.
    void join();

private:
    void writeLoop();
    // Writes everything that waits; the caller holds m_writeLock. False when a write failed.
    bool writeWaiting();

    Stream& m_stream;
    std::mutex m_writeLock; // held for the whole of each write to the stream
    std::mutex m_queueMutex; // guards the fields below; never held while writing
    std::condition_variable m_queued;
    std::condition_variable m_written;
    std::string m_waiting; // whole messages, in order
    bool m_writing = false; // the writer has taken messages it has not written yet
    bool m_stopped = false;
    std::thread m_writer;
};
