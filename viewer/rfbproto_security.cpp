// The security handshake of RFB 3.7 and 3.8: the server lists the types it offers, we pick the
// strongest we speak, and (3.8 always, 3.7 after authentication) it answers with a result.
#include "rfbproto.h"
#include "security_types.h"
#include "session_state.h"

#include <span>
#include <string>
#include <vector>

namespace {

// The types we speak, strongest first; with security=tls only the encrypted one.
constexpr uint8_t spokenTypes[] = { rfbVeNCrypt, rfbVncAuth, rfbNoAuth };
constexpr uint8_t encryptedTypes[] = { rfbVeNCrypt };

// With security=tls, or for a server pinned to encryption, only the encrypted types.
bool encryptedOnly(const SessionState& s)
{
    return s.options.securityChoice == SecurityChoice::Tls || s.encryptionPinned;
}

uint8_t strongestSpoken(const SessionState& s, const std::vector<uint8_t>& offered)
{
    const std::span<const uint8_t> spoken = encryptedOnly(s)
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

// After None: 3.8 still sends a result, 3.7 goes on to ServerInit.
SetupResult readResultAfterNone(SessionState& s)
{
    if (s.rfbMinorVersion < 8)
        return SetupResult::done();
    uint32_t result = 0;
    if (!ReadU32(s.stream, &result))
        return SetupResult::transferFailed();
    if (result == rfbVncAuthOK)
        return SetupResult::done();
    s.report.say("VNC server refused the session\n");
    const std::string said = ReportSecurityFailureReason(s);
    return SetupResult::failed(ConnectFailure::Refused,
        said.empty() ? "It refused the session." : "The server says: " + said);
}

} // namespace

SetupResult NegotiateSecurityTypes(SessionState& s, bool* noTypeSpoken)
{
    uint8_t count = 0;
    if (!s.stream.ReadExact(reinterpret_cast<char*>(&count), 1))
        return SetupResult::transferFailed();
    if (count == 0)
        return ReportConnectionFailed(s);
    std::vector<uint8_t> offered(count);
    if (!s.stream.ReadExact(reinterpret_cast<char*>(offered.data()), count))
        return SetupResult::transferFailed();
    const uint8_t chosen = strongestSpoken(s, offered);
    const std::string name = s.messageName();
    if (chosen == 0 && s.options.securityChoice != SecurityChoice::Tls && s.encryptionPinned)
        return noLongerEncrypted(s, describeSecurityTypes(offered));
    if (chosen == 0 && s.options.securityChoice == SecurityChoice::Tls) {
        s.report.say("%s offers no encrypted session (security=tls): %s\n", name.c_str(),
            describeSecurityTypes(offered).c_str());
        return SetupResult::failed(ConnectFailure::UnsupportedSecurity,
            "It offers no encrypted session (security=tls): " + describeSecurityTypes(offered)
                + ".");
    }
    if (chosen == 0) {
        *noTypeSpoken = true;
        const std::string offers = "offers only security types Trevalo does not speak: "
            + describeSecurityTypes(offered);
        s.report.say("%s %s\n", name.c_str(), offers.c_str());
        return SetupResult::failed(ConnectFailure::UnsupportedSecurity, "It " + offers + ".");
    }
    if (!s.stream.WriteExact(reinterpret_cast<const char*>(&chosen), 1))
        return SetupResult::transferFailed();
    if (chosen == rfbNoAuth) {
        s.report.say("No authentication needed\n");
        return readResultAfterNone(s);
    }
    if (chosen == rfbVeNCrypt)
        return AuthenticateVeNCrypt(s);
    return AuthenticateVNC(s, false);
}

std::string ReportSecurityFailureReason(SessionState& s)
{
    if (s.rfbMinorVersion < 8)
        return {};
    auto reason = ReadServerString(s, "failure reason");
    if (!reason)
        return {};
    s.report.say("The server says: %s\n", reason.get());
    return reason.get();
}
