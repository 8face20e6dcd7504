// VeNCrypt (security type 19), version 0.2: the server lists its sub-types, we pick the
// strongest we speak, TLS is set up under the transport, and the inner authentication (none,
// VNC Authentication or a Plain login) and the SecurityResult travel inside TLS.
#include "certificate_trust.h"
#include "plain_login.h"
#include "rfbproto.h"
#include "security_types.h"
#include "session_state.h"
#include "tls_session.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

enum class Inner { None, Vnc, Plain };

struct SubType {
    uint32_t number;
    TlsKind tls;
    Inner inner;
};

// The sub-types we speak, strongest first: a certificate before anonymous TLS, then a login
// before a VNC password before none.
constexpr SubType spokenSubTypes[] = {
    { 262, TlsKind::X509, Inner::Plain }, // X509Plain
    { 261, TlsKind::X509, Inner::Vnc }, // X509Vnc
    { 260, TlsKind::X509, Inner::None }, // X509None
    { 259, TlsKind::Anonymous, Inner::Plain }, // TLSPlain
    { 258, TlsKind::Anonymous, Inner::Vnc }, // TLSVnc
    { 257, TlsKind::Anonymous, Inner::None }, // TLSNone
};

// Longest sub-type list read: the registry has nine, so a longer list is hostile or corrupt.
constexpr uint8_t maxSubTypes = 32;

const SubType* strongestSpoken(const std::vector<uint32_t>& offered)
{
    for (const SubType& spoken : spokenSubTypes) {
        for (uint32_t number : offered) {
            if (number == spoken.number)
                return &spoken;
        }
    }
    return nullptr;
}

bool readU8(Stream& stream, uint8_t* value)
{
    return stream.ReadExact(reinterpret_cast<char*>(value), 1);
}

bool writeU32(Stream& stream, uint32_t value)
{
    value = Swap32IfLE(value);
    return stream.WriteExact(reinterpret_cast<const char*>(&value), sizeof value);
}

// Reports "SERVER what" and gives it as the attempt's failure.
SetupResult refuse(const SessionState& s, ConnectFailure failure, const std::string& what)
{
    s.report.say("%s %s\n", s.messageName().c_str(), what.c_str());
    return SetupResult::failed(failure, "It " + what + ".");
}

SetupResult agreeVersion(SessionState& s)
{
    uint8_t version[2];
    if (!s.stream.ReadExact(reinterpret_cast<char*>(version), sizeof version))
        return SetupResult::transferFailed();
    if (version[0] == 0 && version[1] < 2) {
        return refuse(s, ConnectFailure::UnsupportedSecurity,
            "speaks VeNCrypt " + std::to_string(version[0]) + "." + std::to_string(version[1])
                + "; Trevalo speaks only 0.2");
    }
    const uint8_t ours[2] = { 0, 2 };
    uint8_t status = 0;
    if (!s.stream.WriteExact(reinterpret_cast<const char*>(ours), sizeof ours)
        || !readU8(s.stream, &status))
        return SetupResult::transferFailed();
    if (status != 0)
        return refuse(s, ConnectFailure::UnsupportedSecurity, "refused VeNCrypt 0.2");
    return SetupResult::done();
}

// Reads the server's sub-types and answers with the strongest we speak, into *chosen.
SetupResult chooseSubType(SessionState& s, const SubType** chosen)
{
    uint8_t count = 0;
    if (!readU8(s.stream, &count))
        return SetupResult::transferFailed();
    if (count == 0 || count > maxSubTypes) {
        return refuse(s, ConnectFailure::NotVnc,
            "sent a VeNCrypt list of " + std::to_string(count) + " sub-types");
    }
    std::vector<uint32_t> offered(count);
    for (uint32_t& number : offered) {
        if (!ReadU32(s.stream, &number))
            return SetupResult::transferFailed();
    }
    *chosen = strongestSpoken(offered);
    if (!*chosen) {
        return refuse(s, ConnectFailure::UnsupportedSecurity,
            "offers only VeNCrypt sub-types Trevalo does not speak: "
                + describeVeNCryptSubTypes(offered));
    }
    uint8_t accepted = 0;
    if (!writeU32(s.stream, (*chosen)->number) || !readU8(s.stream, &accepted))
        return SetupResult::transferFailed();
    if (accepted != 1) {
        return refuse(s, ConnectFailure::UnsupportedSecurity,
            std::string("refused the VeNCrypt sub-type ") + veNCryptSubTypeName((*chosen)->number));
    }
    return SetupResult::done();
}

SetupResult startTls(SessionState& s, const SubType& chosen)
{
    // TLS reads its records from the socket itself: a byte received ahead would be lost to it.
    if (s.stream.BufferedBytes() > 0)
        return refuse(s, ConnectFailure::NotVnc, "sent data before the TLS handshake");
    s.secured = TlsSession::start(s.rfbsock, chosen.tls, s.connectedHost.c_str(), s.report);
    if (!s.secured) {
        if (s.stream.aborted())
            return SetupResult::transferFailed();
        return SetupResult::failed(ConnectFailure::Untrusted, "The TLS handshake failed.");
    }
    if (chosen.tls == TlsKind::X509) {
        const std::string problem = s.secured->certificateProblem();
        if (!problem.empty()) {
            if (SetupResult trusted
                = trustUncheckedCertificate(s, s.secured->fingerprint(), problem);
                !trusted)
                return trusted;
        }
    }
    s.stream.SetRecordLayer(s.secured.get());
    s.report.say("TLS session with %s (VeNCrypt %s)\n", s.messageName().c_str(),
        veNCryptSubTypeName(chosen.number));
    return SetupResult::done();
}

SetupResult sendPlainLogin(SessionState& s)
{
    PlainLogin login;
    if (SetupResult obtained = obtainPlainLogin(s, login); !obtained)
        return obtained;
    const uint32_t userLength = static_cast<uint32_t>(strlen(login.user));
    const uint32_t passwordLength = static_cast<uint32_t>(strlen(login.password));
    // One message, so that the login reaches the server in one TLS record.
    char message[8 + 2 * passwordLookupBufferSize];
    const uint32_t lengths[2] = { Swap32IfLE(userLength), Swap32IfLE(passwordLength) };
    memcpy(message, lengths, sizeof lengths);
    memcpy(message + 8, login.user, userLength);
    memcpy(message + 8 + userLength, login.password, passwordLength);
    const bool sent
        = s.stream.WriteExact(message, static_cast<int>(8 + userLength + passwordLength));
    explicit_bzero(message, sizeof message);
    return SetupResult::transferred(sent);
}

// VeNCrypt always ends with a SecurityResult, even after its none sub-types.
SetupResult readSecurityResult(SessionState& s)
{
    uint32_t result = 0;
    if (!ReadU32(s.stream, &result))
        return SetupResult::transferFailed();
    if (result == rfbVncAuthOK)
        return SetupResult::done();
    s.report.say("%s refused the login\n", s.messageName().c_str());
    const std::string said = ReportSecurityFailureReason(s);
    return SetupResult::failed(ConnectFailure::WrongPassword,
        said.empty() ? "The server did not accept the login." : "The server says: " + said);
}

} // namespace

SetupResult AuthenticateVeNCrypt(SessionState& s)
{
    const SubType* chosen = nullptr;
    if (SetupResult agreed = agreeVersion(s); !agreed)
        return agreed;
    if (SetupResult result = chooseSubType(s, &chosen); !result)
        return result;
    if (SetupResult started = startTls(s, *chosen); !started)
        return started;
    switch (chosen->inner) {
    case Inner::Vnc:
        return AuthenticateVNC(s, false);
    case Inner::Plain:
        if (SetupResult sent = sendPlainLogin(s); !sent)
            return sent;
        break;
    case Inner::None:
        break;
    }
    return readSecurityResult(s);
}

void EndSecuredSession(SessionState& s)
{
    s.stream.SetRecordLayer(nullptr);
    s.secured.reset();
}
