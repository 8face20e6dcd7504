#include "counting_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

sockaddr_in loopback(int port)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port));
    return address;
}

// Sends all of bytes; false when the peer has gone.
bool sendAll(int fd, const char* bytes, size_t length)
{
    for (size_t sent = 0; sent < length;) {
        const ssize_t n = send(fd, bytes + sent, length - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += size_t(n);
    }
    return true;
}

} // namespace

CountingProxy::CountingProxy(int targetPort)
    : m_targetPort(targetPort)
{
    m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    if (m_listener < 0 || bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0
        || listen(m_listener, 8) != 0
        || getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (m_listener >= 0)
            close(m_listener);
        throw std::runtime_error("the counting proxy cannot listen on loopback");
    }
    m_port = ntohs(address.sin_port);
    m_acceptor = std::thread([this] { acceptClients(); });
}

CountingProxy::~CountingProxy()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        shutdown(m_listener, SHUT_RDWR); // wakes accept
        for (const int fd : m_sockets)
            shutdown(fd, SHUT_RDWR); // wakes poll
    }
    m_acceptor.join();
    for (std::thread& relay : m_relays)
        relay.join();
    for (const int fd : m_sockets)
        close(fd);
    close(m_listener);
}

bool CountingProxy::keep(int fd)
{
    std::lock_guard lock(m_mutex);
    m_sockets.push_back(fd);
    if (m_stopping)
        shutdown(fd, SHUT_RDWR);
    return !m_stopping;
}

void CountingProxy::acceptClients()
{
    for (;;) {
        const int client = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0 || !keep(client))
            return;
        std::lock_guard lock(m_mutex);
        m_relays.emplace_back([this, client] { relay(client); });
    }
}

void CountingProxy::relay(int client)
{
    const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (server < 0 || !keep(server))
        return;
    const sockaddr_in target = loopback(m_targetPort);
    if (connect(server, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
        shutdown(client, SHUT_RDWR);
        return;
    }
    pollfd fds[] = { { client, POLLIN, 0 }, { server, POLLIN, 0 } };
    char buffer[64 * 1024];
    while (poll(fds, 2, -1) > 0) {
        for (int from = 0; from < 2; ++from) {
            if (!fds[from].revents)
                continue;
            const ssize_t n = recv(fds[from].fd, buffer, sizeof buffer, 0);
            if (n <= 0 || !sendAll(fds[1 - from].fd, buffer, size_t(n))) {
                // Either end gone: the other learns of it.
                shutdown(client, SHUT_RDWR);
                shutdown(server, SHUT_RDWR);
                return;
            }
            if (fds[from].fd == server)
                m_bytesToClients += uint64_t(n);
        }
    }
}
