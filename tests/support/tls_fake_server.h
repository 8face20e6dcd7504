// An RFB 3.8 server that offers VeNCrypt with one sub-type and then speaks real TLS over
// GnuTLS, for what a scripted server cannot fake: the handshake, the certificate, and what the
// client sends inside TLS. It serves one client on its own thread, on 127.0.0.1:
//
//   TlsFakeServer server({ .subType = 260, .certificate = made });   // X509None
//   connect the engine to server.port(); server.loginReceived() after the client is done
//
// The inner exchange of the None and Plain sub-types is served (a Plain login is recorded and
// accepted, or refused when told). The destructor ends the connection and joins the thread.
#pragma once

#include "test_certificate.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <mutex>
#include <string>
#include <thread>

struct TlsFakeServerOptions {
    uint32_t subType = 257; // TLSNone
    TestCertificate certificate {}; // for the X509 sub-types
    // Closes the connection once this many bytes of the server's handshake have gone out.
    size_t cutHandshakeAfter = std::numeric_limits<size_t>::max();
    // Answers a Plain login with a failed result and this reason; empty accepts it.
    std::string refuseLoginWith {};
};

class TlsFakeServer {
public:
    explicit TlsFakeServer(TlsFakeServerOptions options);
    ~TlsFakeServer();
    TlsFakeServer(const TlsFakeServer&) = delete;
    TlsFakeServer& operator=(const TlsFakeServer&) = delete;

    int port() const { return m_port; }
    // Bytes the server's side of the handshake sent; final once the client is done.
    size_t handshakeBytesSent() const { return m_handshakeBytes.load(); }
    // Whether the handshake reached cutHandshakeAfter and was cut there; final as above.
    bool handshakeWasCut() const { return m_cut.load(); }
    // The Plain login as it arrived inside TLS (the two lengths, the name, the password).
    std::string loginReceived() const;

private:
    void run();
    void serve(int fd);

    TlsFakeServerOptions m_options;
    int m_listenFd = -1;
    int m_port = 0;
    std::atomic<int> m_connFd { -1 };
    std::atomic<bool> m_stopping { false };
    std::atomic<size_t> m_handshakeBytes { 0 };
    std::atomic<bool> m_cut { false };
    mutable std::mutex m_mutex;
    std::string m_login;
    std::thread m_thread;
};
