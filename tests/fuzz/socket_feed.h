// The fuzz targets' way of handing bytes to the engine's transport.
#pragma once

#include "sockets.h"

#include <cstdint>
#include <cstdlib>
#include <sys/socket.h>
#include <unistd.h>

namespace fuzz {

// Hands bytes to the engine through a socket pair: the reading end is the engine's socket, the
// writing end has sent the bytes and shut down, so a read past them sees the end of the stream.
// What the engine writes waits unread in the other end. Everything is written at once, without
// a thread of its own: a socket's buffer holds far more than the longest input the fuzzers are
// given, and bytes past what it takes are left out.
class SocketFeed {
public:
    SocketFeed(const uint8_t* data, size_t size)
    {
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
            abort();
        m_reader = fds[0];
        m_writer = fds[1];
        if (size > 0)
            send(m_writer, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
        shutdown(m_writer, SHUT_WR);
        // Its descriptor number may be an earlier feed's: the read-ahead starts empty.
        AttachConnection(m_reader);
    }
    ~SocketFeed()
    {
        close(m_reader);
        close(m_writer);
    }
    SocketFeed(const SocketFeed&) = delete;
    SocketFeed& operator=(const SocketFeed&) = delete;

    int socket() const { return m_reader; }

private:
    int m_reader, m_writer;
};

} // namespace fuzz
