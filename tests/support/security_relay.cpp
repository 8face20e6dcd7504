#include "security_relay.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <string>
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

bool sendAll(int fd, const void* bytes, size_t length)
{
    const auto* at = static_cast<const char*>(bytes);
    for (size_t sent = 0; sent < length;) {
        const ssize_t n = send(fd, at + sent, length - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += size_t(n);
    }
    return true;
}

bool receiveAll(int fd, void* bytes, size_t length)
{
    auto* at = static_cast<char*>(bytes);
    for (size_t got = 0; got < length;) {
        const ssize_t n = recv(fd, at + got, length - got, 0);
        if (n <= 0)
            return false;
        got += size_t(n);
    }
    return true;
}

// Reads length bytes from one end and sends them on to the other.
bool pass(int from, int to, void* bytes, size_t length)
{
    return receiveAll(from, bytes, length) && sendAll(to, bytes, length);
}

constexpr uint8_t kEncryptedTypes[] = { 18, 19 };

} // namespace

SecurityRelay::SecurityRelay(int targetPort)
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
        throw std::runtime_error("the security relay cannot listen on loopback");
    }
    m_port = ntohs(address.sin_port);
    m_acceptor = std::thread([this] { acceptClients(); });
}

SecurityRelay::~SecurityRelay()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        shutdown(m_listener, SHUT_RDWR);
        for (const int fd : m_sockets)
            shutdown(fd, SHUT_RDWR);
    }
    m_acceptor.join();
    for (std::thread& relay : m_relays)
        relay.join();
    for (const int fd : m_sockets)
        close(fd);
    close(m_listener);
}

void SecurityRelay::cutAll()
{
    std::lock_guard lock(m_mutex);
    for (const int fd : m_sockets)
        shutdown(fd, SHUT_RDWR);
}

std::vector<uint8_t> SecurityRelay::choices() const
{
    std::lock_guard lock(m_mutex);
    return m_choices;
}

bool SecurityRelay::keep(int fd)
{
    std::lock_guard lock(m_mutex);
    m_sockets.push_back(fd);
    if (m_stopping)
        shutdown(fd, SHUT_RDWR);
    return !m_stopping;
}

void SecurityRelay::acceptClients()
{
    for (;;) {
        const int client = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0 || !keep(client))
            return;
        std::lock_guard lock(m_mutex);
        m_relays.emplace_back([this, client] { relay(client); });
    }
}

uint8_t SecurityRelay::relayHandshake(int client, int server)
{
    char version[12];
    if (!pass(server, client, version, sizeof version)
        || !pass(client, server, version, sizeof version))
        return 0;
    int major = 0, minor = 0;
    if (sscanf(version, "RFB %03d.%03d", &major, &minor) != 2 || (major == 3 && minor < 7))
        return 0;
    uint8_t count = 0;
    if (!receiveAll(server, &count, 1))
        return 0;
    std::vector<uint8_t> types(count);
    if (!receiveAll(server, types.data(), count))
        return 0;
    if (m_strip)
        std::erase_if(types, [](uint8_t type) {
            return std::find(std::begin(kEncryptedTypes), std::end(kEncryptedTypes), type)
                != std::end(kEncryptedTypes);
        });
    const uint8_t left = uint8_t(types.size());
    uint8_t choice = 0;
    if (!sendAll(client, &left, 1) || !sendAll(client, types.data(), types.size())
        || !pass(client, server, &choice, 1))
        return 0;
    return choice;
}

void SecurityRelay::relay(int client)
{
    const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (server < 0 || !keep(server))
        return;
    const sockaddr_in target = loopback(m_targetPort);
    if (connect(server, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
        shutdown(client, SHUT_RDWR);
        return;
    }
    const uint8_t choice = relayHandshake(client, server);
    {
        std::lock_guard lock(m_mutex);
        m_choices.push_back(choice);
    }
    pollfd fds[] = { { client, POLLIN, 0 }, { server, POLLIN, 0 } };
    char buffer[64 * 1024];
    while (choice != 0 && poll(fds, 2, -1) > 0) {
        for (int from = 0; from < 2; ++from) {
            if (!fds[from].revents)
                continue;
            const ssize_t n = recv(fds[from].fd, buffer, sizeof buffer, 0);
            if (n <= 0 || !sendAll(fds[1 - from].fd, buffer, size_t(n))) {
                shutdown(client, SHUT_RDWR);
                shutdown(server, SHUT_RDWR);
                return;
            }
        }
    }
    shutdown(client, SHUT_RDWR);
    shutdown(server, SHUT_RDWR);
}
