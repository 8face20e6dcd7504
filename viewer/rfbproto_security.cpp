// The security handshake of RFB 3.7 and 3.8: the server lists the types it offers, we pick the
// strongest we speak, and (3.8 always, 3.7 after authentication) it answers with a result.
#include "args.h"
#include "connect_outcome.h"
#include "rfbproto.h"
#include "security_types.h"
#include "sockets.h"

#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace {

// The types we speak, strongest first; with security=tls only the encrypted one.
constexpr uint8_t spokenTypes[] = { rfbVeNCrypt, rfbVncAuth, rfbNoAuth };
constexpr uint8_t encryptedTypes[] = { rfbVeNCrypt };

uint8_t strongestSpoken(const std::vector<uint8_t>& offered)
{
    const std::span<const uint8_t> spoken = securityChoice == SecurityChoice::Tls
        ? std::span<const uint8_t>(encryptedTypes)
        : std::span<const uint8_t>(spokenTypes);
    for (uint8_t type : spoken) {
        for (uint8_t candidate : offered) {
            if (candidate == type)
                return type;
        }
    }
    return 0;
}

const char* nameForMessages(const char* pszServer)
{
    return pszServer && *pszServer ? pszServer : "The VNC server";
}

// After None: 3.8 still sends a result, 3.7 goes on to ServerInit.
bool readResultAfterNone(int sock)
{
    if (rfbMinorVersion < 8)
        return true;
    uint32_t result = 0;
    if (!ReadU32(sock, &result))
        return false;
    if (result == rfbVncAuthOK)
        return true;
    fprintf(stderr, "%s: VNC server refused the session\n", programName);
    const std::string said = ReportSecurityFailureReason(sock);
    noteConnectFailure(ConnectFailure::Refused,
        said.empty() ? "It refused the session." : "The server says: " + said);
    return false;
}

} // namespace

bool NegotiateSecurityTypes(int sock, const char* pszServer)
{
    uint8_t count = 0;
    if (!ReadExact(sock, reinterpret_cast<char*>(&count), 1))
        return false;
    if (count == 0) {
        ReportConnectionFailed(sock);
        return false;
    }
    std::vector<uint8_t> offered(count);
    if (!ReadExact(sock, reinterpret_cast<char*>(offered.data()), count))
        return false;
    const uint8_t chosen = strongestSpoken(offered);
    if (chosen == 0 && securityChoice == SecurityChoice::Tls) {
        fprintf(stderr, "%s: %s offers no encrypted session (security=tls): %s\n", programName,
            nameForMessages(pszServer), describeSecurityTypes(offered).c_str());
        noteConnectFailure(ConnectFailure::UnsupportedSecurity,
            "It offers no encrypted session (security=tls): " + describeSecurityTypes(offered)
                + ".");
        return false;
    }
    if (chosen == 0) {
        const std::string offers = "offers only security types Trevalo does not speak: "
            + describeSecurityTypes(offered);
        fprintf(stderr, "%s: %s %s\n", programName, nameForMessages(pszServer), offers.c_str());
        noteConnectFailure(ConnectFailure::UnsupportedSecurity, "It " + offers + ".");
        return false;
    }
    if (!WriteExact(sock, reinterpret_cast<const char*>(&chosen), 1))
        return false;
    if (chosen == rfbNoAuth) {
        fprintf(stderr, "%s: No authentication needed\n", programName);
        return readResultAfterNone(sock);
    }
    if (chosen == rfbVeNCrypt)
        return AuthenticateVeNCrypt(sock, pszServer);
    return AuthenticateVNC(sock, pszServer, false);
}

std::string ReportSecurityFailureReason(int sock)
{
    if (rfbMinorVersion < 8)
        return {};
    auto reason = ReadServerString(sock, "failure reason");
    if (!reason)
        return {};
    fprintf(stderr, "%s: The server says: %s\n", programName, reason.get());
    return reason.get();
}
