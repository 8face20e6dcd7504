// The byte stream of one connection: exact-length reads through a read-ahead buffer, and whole
// writes, over the socket or over a secured record layer (TLS) stacked under it. Diagnostics go
// to standard error through the session's reporter.
//
// Threads: reads come from one thread at a time (the session's); writes from any thread, each
// whole, never interleaved with another; shutDown and abort from any thread.
#pragma once

#include "reporter.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <sys/types.h>

// A secured record layer over the connection (TLS after VeNCrypt). While one is set, the
// stream moves its bytes through it instead of the socket. Its calls behave like recv and send:
// bytes moved, 0 when the peer closed, -1 with errno set.
class RecordLayer {
public:
    virtual ~RecordLayer() = default;
    virtual ssize_t receive(char* buf, size_t n) = 0;
    virtual ssize_t transmit(const char* buf, size_t n) = 0;
    // Whether bytes already received wait in the layer, so that receive will not block.
    virtual bool hasPending() const = 0;
};

// Size of the read-ahead buffer.
constexpr int readAheadBytes = 64 * 1024;

class Stream {
public:
    explicit Stream(const Reporter& report)
        : m_report(report)
    {
    }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // Makes sock the connection, with an empty buffer and no record layer; false (and sock
    // left alone) once the stream has been aborted.
    bool open(int sock);
    // The connection's socket, -1 when there is none.
    int socket() const { return m_sock.load(); }
    // Closes the socket; an abort no longer touches that number.
    void close();

    // Blocking exact transfers. ReadExact serves small reads from the read-ahead buffer,
    // refilled with one receive of as much as the socket holds; a read of readAheadBytes or
    // more takes what is buffered, then lands straight in buf. A failure is reported ("read
    // failed" when the peer closed) unless the stream was shut down; ReadExactQuietly says
    // nothing when the peer closed. A closed peer never raises SIGPIPE.
    bool ReadExact(char* buf, int n);
    bool ReadExactQuietly(char* buf, int n);
    bool WriteExact(const char* buf, int n);

    // Bytes received ahead and not yet handed out. Reading thread only.
    int BufferedBytes() const { return m_ahead.buffered(); }
    // Bytes the reads have handed out since the stream was opened: what the session received.
    // Reading thread only.
    uint64_t BytesRead() const { return m_delivered; }
    // Waits up to timeout for bytes to read; at once when some are buffered.
    void waitUntilReadable(const timespec& timeout) const;

    // Makes layer (owned by the caller; null for none) carry every later transfer. The layer
    // reads its own records from the socket, so no byte may be buffered ahead when it is set.
    // Reading thread, while no other thread writes.
    void SetRecordLayer(RecordLayer* layer) { m_recordLayer = layer; }
    // Called on the reading thread when a read finds nothing yet and is about to wait for the
    // server; empty for none. Reading thread only.
    void setWaitHook(std::function<void()> hook) { m_waitHook = std::move(hook); }

    // A server message has begun: the rest of it must come within limit, or the reads fail as
    // timed out. Until endMessage, which lets the stream wait for the next message however
    // long. Reading thread only; the socket's own time-out is touched only when a read must
    // wait.
    void beginMessage(std::chrono::milliseconds limit);
    void endMessage() { m_messageDeadline.reset(); }

    // Orderly stop: shuts the socket down in both directions, so that a blocked transfer
    // returns, and from then on every transfer fails silently.
    void shutDown();
    bool isShutDown() const { return m_shutDown.load(); }
    // shutDown, and refuses every later open: for a stop that may come before or during a
    // connect.
    void abort();
    bool aborted() const;

private:
    struct ReadAhead {
        int start = 0; // first byte not yet handed out
        int end = 0; // one past the last byte received
        char bytes[readAheadBytes];

        int buffered() const { return end - start; }
        int take(char* out, int n);
    };

    bool read(char* buf, int n, const char* closedVerb);
    // One receive into buf, through the record layer when there is one.
    ssize_t receive(char* buf, int n);
    bool nothingToRead() const;
    // Before a read that will wait: the socket's receive time-out set to what is left of the
    // message's time, or none between messages. False, with errno ETIMEDOUT, when no time is
    // left.
    bool boundTheWait();
    bool refill(const char* closedVerb);
    // Reports a transfer that moved nothing (moved <= 0) unless the stream was shut down: a
    // system error always, the peer's close as "<closedVerb> failed" when closedVerb is given.
    bool transferFailed(ssize_t moved, const char* errorText, const char* closedVerb) const;

    const Reporter& m_report;
    std::atomic<int> m_sock { -1 };
    std::atomic<bool> m_shutDown { false };
    RecordLayer* m_recordLayer = nullptr;
    std::function<void()> m_waitHook;
    std::optional<std::chrono::steady_clock::time_point> m_messageDeadline;
    bool m_bReceiveTimeoutSet = false; // the socket's receive time-out is not the default
    std::mutex m_writeMutex; // one whole write at a time
    mutable std::mutex m_openMutex; // guards m_aborted and the socket's number against abort
    bool m_aborted = false;
    ReadAhead m_ahead;
    uint64_t m_delivered = 0;
};
