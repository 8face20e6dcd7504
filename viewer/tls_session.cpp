#include "tls_session.h"

#include <cerrno>
#include <cstdio>
#include <gnutls/gnutls.h>
#include <gnutls/x509.h>
#include <sys/socket.h>

namespace {

// Anonymous key exchange has no TLS 1.3 form, so the anonymous sub-types stop at TLS 1.2.
constexpr const char* anonymousPriority = "NORMAL:-VERS-TLS1.3:+ANON-ECDH:+ANON-DH";
constexpr const char* x509Priority = "NORMAL";

// The socket's own calls, so that a closed peer never raises SIGPIPE.
ssize_t pushToSocket(gnutls_transport_ptr_t sock, const void* data, size_t size)
{
    return send(static_cast<int>(reinterpret_cast<intptr_t>(sock)), data, size, MSG_NOSIGNAL);
}

ssize_t pullFromSocket(gnutls_transport_ptr_t sock, void* data, size_t size)
{
    return recv(static_cast<int>(reinterpret_cast<intptr_t>(sock)), data, size, 0);
}

} // namespace

void TlsSession::reportTlsError(const char* what, int error) const
{
    m_report.say("TLS %s failed: %s\n", what, gnutls_strerror(error));
}

// errno EAGAIN for the set-up time-out, as the socket gives it, the socket's own errno when it
// failed, EPROTO for a TLS fault.
ssize_t TlsSession::asSocketResult(ssize_t result, const char* what) const
{
    if (result >= 0)
        return result;
    if (result == GNUTLS_E_PREMATURE_TERMINATION)
        return 0;
    if (result == GNUTLS_E_AGAIN) {
        errno = EAGAIN;
        return -1;
    }
    if (result == GNUTLS_E_PUSH_ERROR || result == GNUTLS_E_PULL_ERROR)
        return -1;
    reportTlsError(what, static_cast<int>(result));
    errno = EPROTO;
    return -1;
}

std::unique_ptr<TlsSession> TlsSession::start(
    int sock, TlsKind kind, const char* host, const Reporter& report)
{
    std::unique_ptr<TlsSession> session(new TlsSession(report));
    session->m_host = host ? host : "";
    if (!session->handshake(sock, kind))
        return nullptr;
    return session;
}

bool TlsSession::handshake(int sock, TlsKind kind)
{
    int error = gnutls_init(&m_session, GNUTLS_CLIENT);
    if (error == GNUTLS_E_SUCCESS && kind == TlsKind::Anonymous) {
        error = gnutls_anon_allocate_client_credentials(&m_anonymous);
        if (error == GNUTLS_E_SUCCESS)
            error = gnutls_credentials_set(m_session, GNUTLS_CRD_ANON, m_anonymous);
    } else if (error == GNUTLS_E_SUCCESS) {
        error = gnutls_certificate_allocate_credentials(&m_certificates);
        if (error == GNUTLS_E_SUCCESS
            && gnutls_certificate_set_x509_system_trust(m_certificates) < 0)
            m_report.say("the system's CA store could not be read\n");
        if (error == GNUTLS_E_SUCCESS)
            error = gnutls_credentials_set(m_session, GNUTLS_CRD_CERTIFICATE, m_certificates);
        if (error == GNUTLS_E_SUCCESS && !m_host.empty())
            error
                = gnutls_server_name_set(m_session, GNUTLS_NAME_DNS, m_host.data(), m_host.size());
    }
    if (error == GNUTLS_E_SUCCESS)
        error = gnutls_priority_set_direct(
            m_session, kind == TlsKind::Anonymous ? anonymousPriority : x509Priority, nullptr);
    if (error != GNUTLS_E_SUCCESS) {
        reportTlsError("set-up", error);
        return false;
    }
    gnutls_transport_set_ptr(
        m_session, reinterpret_cast<gnutls_transport_ptr_t>(intptr_t { sock }));
    gnutls_transport_set_push_function(m_session, pushToSocket);
    gnutls_transport_set_pull_function(m_session, pullFromSocket);
    do {
        error = gnutls_handshake(m_session);
    } while (error < 0 && !gnutls_error_is_fatal(error) && error != GNUTLS_E_AGAIN);
    if (error == GNUTLS_E_AGAIN)
        m_report.say("TLS handshake failed: %s\n", "timed out");
    else if (error < 0)
        reportTlsError("handshake", error);
    return error == GNUTLS_E_SUCCESS;
}

TlsSession::~TlsSession()
{
    if (m_session)
        gnutls_deinit(m_session);
    if (m_certificates)
        gnutls_certificate_free_credentials(m_certificates);
    if (m_anonymous)
        gnutls_anon_free_client_credentials(m_anonymous);
}

std::string TlsSession::certificateProblem() const
{
    unsigned status = 0;
    const char* host = m_host.empty() ? nullptr : m_host.c_str();
    if (gnutls_certificate_verify_peers3(m_session, host, &status) < 0)
        return "it could not be checked";
    if (status == 0)
        return {};
    gnutls_datum_t text {};
    if (gnutls_certificate_verification_status_print(status, GNUTLS_CRT_X509, &text, 0) < 0)
        return "it does not check";
    std::string problem(reinterpret_cast<const char*>(text.data), text.size);
    gnutls_free(text.data);
    problem.erase(problem.find_last_not_of(' ') + 1);
    return problem;
}

std::string TlsSession::fingerprint() const
{
    unsigned count = 0;
    const gnutls_datum_t* chain = gnutls_certificate_get_peers(m_session, &count);
    if (!chain || count == 0)
        return {};
    unsigned char digest[32];
    size_t size = sizeof digest;
    if (gnutls_fingerprint(GNUTLS_DIG_SHA256, &chain[0], digest, &size) < 0)
        return {};
    std::string text = "SHA256:";
    char pair[4];
    for (size_t i = 0; i < size; ++i) {
        snprintf(pair, sizeof pair, i + 1 < size ? "%02X:" : "%02X", digest[i]);
        text += pair;
    }
    return text;
}

ssize_t TlsSession::receive(char* buf, size_t n)
{
    ssize_t result;
    do {
        result = gnutls_record_recv(m_session, buf, n);
    } while (result == GNUTLS_E_INTERRUPTED);
    return asSocketResult(result, "read");
}

ssize_t TlsSession::transmit(const char* buf, size_t n)
{
    ssize_t result;
    do {
        result = gnutls_record_send(m_session, buf, n);
    } while (result == GNUTLS_E_INTERRUPTED);
    return asSocketResult(result, "write");
}

bool TlsSession::hasPending() const
{
    return gnutls_record_check_pending(m_session) > 0;
}
