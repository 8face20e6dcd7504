// A TCP relay on loopback that counts the bytes a server sends to its clients: what an encoding
// costs on the wire, for tests and measurements. It carries any number of connections, each on
// a thread of its own; everything ends with the object.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class CountingProxy {
public:
    // Listens on a free loopback port and carries each connection to 127.0.0.1:targetPort.
    // Throws std::runtime_error when it cannot listen.
    explicit CountingProxy(int targetPort);
    ~CountingProxy();
    CountingProxy(const CountingProxy&) = delete;
    CountingProxy& operator=(const CountingProxy&) = delete;

    int port() const { return m_port; }
    // Everything the server has sent on every connection so far.
    uint64_t bytesToClients() const { return m_bytesToClients; }

private:
    void acceptClients();
    void relay(int client);
    // Keeps fd for the destructor to wake and close; false when the proxy is stopping.
    bool keep(int fd);

    int m_listener = -1;
    int m_port = 0;
    int m_targetPort;
    std::atomic<uint64_t> m_bytesToClients { 0 };
    std::mutex m_mutex; // guards the members below
    bool m_stopping = false;
    std::vector<int> m_sockets;
    std::vector<std::thread> m_relays;
    std::thread m_acceptor;
};
