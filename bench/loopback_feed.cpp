#include "loopback_feed.h"

#include "session_state.h"
#include "sockets.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A listening socket on an ephemeral loopback port; its port goes to *port.
int listenOnLoopback(int* port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || listen(fd, 1) != 0
        || getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        if (fd >= 0)
            close(fd);
        return -1;
    }
    *port = ntohs(addr.sin_port);
    return fd;
}

} // namespace

LoopbackFeed::LoopbackFeed(SessionState& s, std::vector<uint8_t> frame)
    : m_state(s)
    , m_frame(std::move(frame))
{
    int port = 0;
    const int listener = listenOnLoopback(&port);
    if (listener < 0)
        return;
    m_reader = ConnectToTcpAddr(
        s.stream, s.report, htonl(INADDR_LOOPBACK), port, s.options.setupTimeoutMs);
    m_writer = accept(listener, nullptr, nullptr);
    close(listener);
    s.rfbsock = m_reader;
    if (connected())
        m_thread = std::thread([this] { writeFrames(); });
}

LoopbackFeed::~LoopbackFeed()
{
    m_stop = true;
    if (m_writer >= 0)
        shutdown(m_writer, SHUT_RDWR); // wakes a send blocked on a full window, which then fails
    if (m_thread.joinable())
        m_thread.join();
    if (m_writer >= 0)
        close(m_writer);
    m_state.stream.close();
    m_state.rfbsock = -1;
}

void LoopbackFeed::writeFrames()
{
    while (!m_stop) {
        for (size_t sent = 0; sent < m_frame.size();) {
            const ssize_t n
                = send(m_writer, m_frame.data() + sent, m_frame.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += n;
        }
    }
}
