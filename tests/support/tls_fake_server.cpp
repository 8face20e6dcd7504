#include "tls_fake_server.h"

#include "rfb_stream.h"

#include <arpa/inet.h>
#include <gnutls/gnutls.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr uint32_t tlsPlain = 259;
constexpr uint32_t x509None = 260;
constexpr uint32_t x509Plain = 262;

bool isX509(uint32_t subType)
{
    return subType >= x509None;
}

bool isPlain(uint32_t subType)
{
    return subType == tlsPlain || subType == x509Plain;
}

bool sendAll(int fd, const std::string& bytes)
{
    return send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

bool receiveExact(int fd, size_t n)
{
    char byte;
    for (size_t i = 0; i < n; ++i) {
        if (recv(fd, &byte, 1, 0) != 1)
            return false;
    }
    return true;
}

// Counts what the handshake sends and stops at the cut, so that the client sees it end there.
struct CutTransport {
    int fd;
    size_t cutAfter;
    std::atomic<size_t>* sent;
    std::atomic<bool>* cut;
    bool handshaking = true;
};

ssize_t pushCounted(gnutls_transport_ptr_t ptr, const void* data, size_t size)
{
    auto* transport = static_cast<CutTransport*>(ptr);
    if (transport->handshaking) {
        const size_t done = transport->sent->load();
        if (done >= transport->cutAfter) {
            transport->cut->store(true);
            errno = ECONNRESET;
            return -1;
        }
        size = std::min(size, transport->cutAfter - done);
        transport->sent->store(done + size);
    }
    return send(transport->fd, data, size, MSG_NOSIGNAL);
}

ssize_t pullPlain(gnutls_transport_ptr_t ptr, void* data, size_t size)
{
    return recv(static_cast<CutTransport*>(ptr)->fd, data, size, 0);
}

bool recordReceiveExact(gnutls_session_t session, char* buf, size_t n)
{
    for (size_t done = 0; done < n;) {
        const ssize_t got = gnutls_record_recv(session, buf + done, n - done);
        if (got <= 0)
            return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

bool recordSend(gnutls_session_t session, const std::string& bytes)
{
    return gnutls_record_send(session, bytes.data(), bytes.size())
        == static_cast<ssize_t>(bytes.size());
}

} // namespace

TlsFakeServer::TlsFakeServer(TlsFakeServerOptions options)
    : m_options(std::move(options))
{
    m_listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_listenFd < 0
        || bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0
        || listen(m_listenFd, 1) < 0
        || getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length) < 0)
        throw std::runtime_error("TlsFakeServer: cannot listen");
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { run(); });
}

TlsFakeServer::~TlsFakeServer()
{
    m_stopping.store(true);
    // Wakes a blocked accept or read.
    shutdown(m_listenFd, SHUT_RDWR);
    if (const int fd = m_connFd.load(); fd >= 0)
        shutdown(fd, SHUT_RDWR);
    m_thread.join();
    close(m_listenFd);
}

std::string TlsFakeServer::loginReceived() const
{
    std::lock_guard lock(m_mutex);
    return m_login;
}

void TlsFakeServer::run()
{
    const int fd = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        return;
    m_connFd.store(fd);
    if (m_stopping.load())
        shutdown(fd, SHUT_RDWR);
    timeval timeout { 10, 0 };
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    serve(fd);
    m_connFd.store(-1);
    close(fd);
}

void TlsFakeServer::serve(int fd)
{
    const uint32_t subType = m_options.subType;
    // Version, the one security type VeNCrypt, VeNCrypt 0.2, the one sub-type, its acceptance.
    if (!sendAll(fd, "RFB 003.008\n") || !receiveExact(fd, 12) || !sendAll(fd, "\x01\x13")
        || !receiveExact(fd, 1) || !sendAll(fd, std::string("\x00\x02", 2)) || !receiveExact(fd, 2)
        || !sendAll(fd, std::string("\x00\x01", 2) + be32(subType)) || !receiveExact(fd, 4)
        || !sendAll(fd, "\x01"))
        return;

    gnutls_session_t session;
    gnutls_init(&session, GNUTLS_SERVER);
    gnutls_certificate_credentials_t certificates = nullptr;
    gnutls_anon_server_credentials_t anonymous = nullptr;
    if (isX509(subType)) {
        gnutls_certificate_allocate_credentials(&certificates);
        gnutls_certificate_set_x509_key_file(certificates,
            m_options.certificate.certificatePath.c_str(), m_options.certificate.keyPath.c_str(),
            GNUTLS_X509_FMT_PEM);
        gnutls_credentials_set(session, GNUTLS_CRD_CERTIFICATE, certificates);
        gnutls_priority_set_direct(session, "NORMAL", nullptr);
    } else {
        gnutls_anon_allocate_server_credentials(&anonymous);
        gnutls_anon_set_server_known_dh_params(anonymous, GNUTLS_SEC_PARAM_MEDIUM);
        gnutls_credentials_set(session, GNUTLS_CRD_ANON, anonymous);
        gnutls_priority_set_direct(session, "NORMAL:-VERS-TLS1.3:+ANON-ECDH:+ANON-DH", nullptr);
    }
    CutTransport transport { fd, m_options.cutHandshakeAfter, &m_handshakeBytes, &m_cut };
    gnutls_transport_set_ptr(session, &transport);
    gnutls_transport_set_push_function(session, pushCounted);
    gnutls_transport_set_pull_function(session, pullPlain);
    int result;
    do {
        result = gnutls_handshake(session);
    } while (result < 0 && !gnutls_error_is_fatal(result));
    transport.handshaking = false;

    if (result == GNUTLS_E_SUCCESS) {
        bool accepted = true;
        if (isPlain(subType)) {
            char lengths[8];
            std::string login;
            if (recordReceiveExact(session, lengths, sizeof lengths)) {
                const uint32_t user = ntohl(*reinterpret_cast<uint32_t*>(lengths));
                const uint32_t password = ntohl(*reinterpret_cast<uint32_t*>(lengths + 4));
                login.assign(lengths, sizeof lengths);
                std::string text(std::min<uint32_t>(user + password, 4096), '\0');
                if (recordReceiveExact(session, text.data(), text.size()))
                    login += text;
            }
            std::lock_guard lock(m_mutex);
            m_login = login;
            accepted = m_options.refuseLoginWith.empty();
        }
        char clientInit;
        if (!accepted) {
            recordSend(session,
                be32(1) + be32(static_cast<uint32_t>(m_options.refuseLoginWith.size()))
                    + m_options.refuseLoginWith);
        } else if (recordSend(session, be32(0)) && recordReceiveExact(session, &clientInit, 1)
            && recordSend(session, serverInit(64, 48, 3) + "tls")) {
            // Stays until the client goes.
            while (recordReceiveExact(session, &clientInit, 1)) { }
        }
    }
    gnutls_deinit(session);
    if (certificates)
        gnutls_certificate_free_credentials(certificates);
    if (anonymous)
        gnutls_anon_free_server_credentials(anonymous);
}
