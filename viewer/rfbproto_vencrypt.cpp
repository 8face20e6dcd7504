// VeNCrypt (security type 19), version 0.2: the server lists its sub-types, we pick the
// strongest we speak, TLS is set up under the transport, and the inner authentication (none,
// VNC Authentication or a Plain login) and the SecurityResult travel inside TLS.
#include "args.h"
#include "certificate_trust.h"
#include "connect_outcome.h"
#include "plain_login.h"
#include "rfbproto.h"
#include "security_types.h"
#include "sockets.h"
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

// The TLS layer of the current connection, owned here for as long as the session lasts.
std::unique_ptr<TlsSession> secured;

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

bool readU8(int sock, uint8_t* value)
{
    return ReadExact(sock, reinterpret_cast<char*>(value), 1);
}

bool writeU32(int sock, uint32_t value)
{
    value = Swap32IfLE(value);
    return WriteExact(sock, reinterpret_cast<const char*>(&value), sizeof value);
}

// Reports "SERVER what" and notes it for the notice as the attempt's failure.
bool refuse(const char* server, ConnectFailure failure, const std::string& what)
{
    fprintf(stderr, "%s: %s %s\n", programName, server, what.c_str());
    noteConnectFailure(failure, "It " + what + ".");
    return false;
}

bool agreeVersion(int sock, const char* server)
{
    uint8_t version[2];
    if (!ReadExact(sock, reinterpret_cast<char*>(version), sizeof version))
        return false;
    if (version[0] == 0 && version[1] < 2) {
        return refuse(server, ConnectFailure::UnsupportedSecurity,
            "speaks VeNCrypt " + std::to_string(version[0]) + "." + std::to_string(version[1])
                + "; Trevalo speaks only 0.2");
    }
    const uint8_t ours[2] = { 0, 2 };
    uint8_t status = 0;
    if (!WriteExact(sock, reinterpret_cast<const char*>(ours), sizeof ours)
        || !readU8(sock, &status))
        return false;
    if (status != 0) {
        return refuse(server, ConnectFailure::UnsupportedSecurity, "refused VeNCrypt 0.2");
    }
    return true;
}

// Reads the server's sub-types and answers with the strongest we speak; null when none.
const SubType* chooseSubType(int sock, const char* server)
{
    uint8_t count = 0;
    if (!readU8(sock, &count))
        return nullptr;
    if (count == 0 || count > maxSubTypes) {
        refuse(server, ConnectFailure::NotVnc,
            "sent a VeNCrypt list of " + std::to_string(count) + " sub-types");
        return nullptr;
    }
    std::vector<uint32_t> offered(count);
    for (uint32_t& number : offered) {
        if (!ReadU32(sock, &number))
            return nullptr;
    }
    const SubType* chosen = strongestSpoken(offered);
    if (!chosen) {
        refuse(server, ConnectFailure::UnsupportedSecurity,
            "offers only VeNCrypt sub-types Trevalo does not speak: "
                + describeVeNCryptSubTypes(offered));
        return nullptr;
    }
    uint8_t accepted = 0;
    if (!writeU32(sock, chosen->number) || !readU8(sock, &accepted))
        return nullptr;
    if (accepted != 1) {
        refuse(server, ConnectFailure::UnsupportedSecurity,
            std::string("refused the VeNCrypt sub-type ") + veNCryptSubTypeName(chosen->number));
        return nullptr;
    }
    return chosen;
}

bool startTls(int sock, const SubType& chosen, const char* pszServer, const char* server)
{
    // TLS reads its records from the socket itself: a byte received ahead would be lost to it.
    if (BufferedBytes(sock) > 0)
        return refuse(server, ConnectFailure::NotVnc, "sent data before the TLS handshake");
    secured = TlsSession::start(sock, chosen.tls, ConnectedHost());
    if (!secured) {
        if (!ConnectionAborted())
            noteConnectFailure(ConnectFailure::Untrusted, "The TLS handshake failed.");
        return false;
    }
    if (chosen.tls == TlsKind::X509) {
        const std::string problem = secured->certificateProblem();
        if (!problem.empty()
            && !trustUncheckedCertificate(pszServer, secured->fingerprint(), problem))
            return false;
    }
    SetRecordLayer(secured.get());
    fprintf(stderr, "%s: TLS session with %s (VeNCrypt %s)\n", programName, server,
        veNCryptSubTypeName(chosen.number));
    return true;
}

bool sendPlainLogin(int sock, const char* pszServer)
{
    PlainLogin login;
    if (!obtainPlainLogin(pszServer, login))
        return false;
    const uint32_t userLength = static_cast<uint32_t>(strlen(login.user));
    const uint32_t passwordLength = static_cast<uint32_t>(strlen(login.password));
    // One message, so that the login reaches the server in one TLS record.
    char message[8 + 2 * passwordLookupBufferSize];
    const uint32_t lengths[2] = { Swap32IfLE(userLength), Swap32IfLE(passwordLength) };
    memcpy(message, lengths, sizeof lengths);
    memcpy(message + 8, login.user, userLength);
    memcpy(message + 8 + userLength, login.password, passwordLength);
    const bool sent = WriteExact(sock, message, static_cast<int>(8 + userLength + passwordLength));
    explicit_bzero(message, sizeof message);
    return sent;
}

// VeNCrypt always ends with a SecurityResult, even after its none sub-types.
bool readSecurityResult(int sock, const char* server)
{
    uint32_t result = 0;
    if (!ReadU32(sock, &result))
        return false;
    if (result == rfbVncAuthOK)
        return true;
    fprintf(stderr, "%s: %s refused the login\n", programName, server);
    const std::string said = ReportSecurityFailureReason(sock);
    noteConnectFailure(ConnectFailure::WrongPassword,
        said.empty() ? "The server did not accept the login." : "The server says: " + said);
    return false;
}

} // namespace

bool AuthenticateVeNCrypt(int sock, const char* pszServer)
{
    const char* server = pszServer && *pszServer ? pszServer : "The VNC server";
    if (!agreeVersion(sock, server))
        return false;
    const SubType* chosen = chooseSubType(sock, server);
    if (!chosen || !startTls(sock, *chosen, pszServer, server))
        return false;
    switch (chosen->inner) {
    case Inner::Vnc:
        return AuthenticateVNC(sock, pszServer, false);
    case Inner::Plain:
        return sendPlainLogin(sock, pszServer) && readSecurityResult(sock, server);
    case Inner::None:
        break;
    }
    return readSecurityResult(sock, server);
}

void EndSecuredSession()
{
    SetRecordLayer(nullptr);
    secured.reset();
}
