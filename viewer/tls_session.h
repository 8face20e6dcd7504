// TLS under a VeNCrypt session, over GnuTLS: the client handshake on the connected socket, then
// the record layer that carries the rest of the session. Made, checked and ended on the set-up
// thread; afterwards its receive runs on the communication thread while either thread may
// transmit (GnuTLS allows one reader and one writer at a time; WriteExact serialises writers).
#pragma once

#include "reporter.h"
#include "stream.h"

#include <memory>
#include <string>

struct gnutls_session_int;
struct gnutls_certificate_credentials_st;
struct gnutls_anon_client_credentials_st;

// Anonymous: Diffie-Hellman without certificates (VeNCrypt's TLS sub-types). X509: the server
// proves itself with a certificate (its X509 sub-types).
enum class TlsKind { Anonymous, X509 };

class TlsSession : public RecordLayer {
public:
    // Runs the handshake over sock; null, with the failure reported, when it did not complete.
    // host is the name an X509 certificate must carry. report outlives the session.
    static std::unique_ptr<TlsSession> start(
        int sock, TlsKind kind, const char* host, const Reporter& report);
    ~TlsSession() override;
    TlsSession(const TlsSession&) = delete;
    TlsSession& operator=(const TlsSession&) = delete;

    // Empty when the peer's certificate chain checks against the system's CA store for host,
    // else why it does not.
    std::string certificateProblem() const;
    // "SHA256:" and the SHA-256 of the peer's certificate as colon-separated hex pairs; empty
    // when it sent none.
    std::string fingerprint() const;

    ssize_t receive(char* buf, size_t n) override;
    ssize_t transmit(const char* buf, size_t n) override;
    bool hasPending() const override;

private:
    explicit TlsSession(const Reporter& report)
        : m_report(report)
    {
    }
    bool handshake(int sock, TlsKind kind);
    void reportTlsError(const char* what, int error) const;
    // A record call's result as recv and send give it.
    ssize_t asSocketResult(ssize_t result, const char* what) const;

    gnutls_session_int* m_session = nullptr;
    gnutls_certificate_credentials_st* m_certificates = nullptr;
    gnutls_anon_client_credentials_st* m_anonymous = nullptr;
    std::string m_host;
    const Reporter& m_report;
};
