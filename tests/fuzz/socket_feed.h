// The fuzz targets' way of handing bytes to the engine's transport.
#pragma once

#include "session_state.h"

#include <cstdint>
#include <cstdlib>
#include <sys/socket.h>
#include <unistd.h>

namespace fuzz {

// Hands bytes to a session's state through a socket pair: the reading end is its connection,
// the writing end has sent the bytes and shut down, so a read past them sees the end of the
// stream. What the engine writes waits unread in the other end. Everything is written at once,
// without a thread of its own: a socket's buffer holds far more than the longest input the
// fuzzers are given, and bytes past what it takes are left out. The feed closes the connection
// when it goes.
class SocketFeed {
public:
    SocketFeed(SessionState& s, const uint8_t* data, size_t size)
        : m_state(s)
    {
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
            abort();
        m_reader = fds[0];
        m_writer = fds[1];
        if (size > 0)
            send(m_writer, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
        shutdown(m_writer, SHUT_WR);
        s.rfbsock = m_reader;
        s.stream.open(m_reader);
    }
    ~SocketFeed()
    {
        m_state.stream.close();
        m_state.rfbsock = -1;
        close(m_writer);
    }
    SocketFeed(const SocketFeed&) = delete;
    SocketFeed& operator=(const SocketFeed&) = delete;

private:
    SessionState& m_state;
    int m_reader, m_writer;
};

} // namespace fuzz
