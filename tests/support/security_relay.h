// A relay on loopback between a viewer and a VNC server that can act as an attacker on the path
// does: take the encrypted types (18 and 19) out of the security list the server offers in RFB
// 3.7 and 3.8, and cut every connection it carries. It keeps the security type each client
// chose, so that a test can tell what went out. Each connection runs on a thread of its own;
// everything ends with the object.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class SecurityRelay {
public:
    // Listens on a free loopback port and carries each connection to 127.0.0.1:targetPort.
    // Throws std::runtime_error when it cannot listen.
    explicit SecurityRelay(int targetPort);
    ~SecurityRelay();
    SecurityRelay(const SecurityRelay&) = delete;
    SecurityRelay& operator=(const SecurityRelay&) = delete;

    int port() const { return m_port; }
    // From the next connection on: the server's list without its encrypted types.
    void stripEncryption(bool strip) { m_strip = strip; }
    // Ends every connection it carries now, as a cut link does.
    void cutAll();
    // The security type each client chose, connection by connection (0 for one that chose
    // none: it ended before choosing, or spoke 3.3).
    std::vector<uint8_t> choices() const;

private:
    void acceptClients();
    void relay(int client);
    // Carries the version exchange and the security list, rewritten when stripping; gives the
    // client's choice, 0 for none.
    uint8_t relayHandshake(int client, int server);
    bool keep(int fd);

    int m_listener = -1;
    int m_port = 0;
    int m_targetPort;
    std::atomic<bool> m_strip { false };
    mutable std::mutex m_mutex; // guards the members below
    bool m_stopping = false;
    std::vector<int> m_sockets;
    std::vector<uint8_t> m_choices;
    std::vector<std::thread> m_relays;
    std::thread m_acceptor;
};
