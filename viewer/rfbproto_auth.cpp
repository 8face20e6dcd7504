#include "passwordlookup.h"
#include "passwordprompt.h"
#include "rfbproto.h"
#include "session_state.h"
#include "vncauth.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace {

// Where the password came from decides how it is released after use.
struct Password {
    char* fromFile = nullptr; // 9 bytes malloc'ed by vncDecryptPasswdFromFile
    char typedOrStored[passwordLookupBufferSize] = {};

    const char* text() const { return fromFile ? fromFile : typedOrStored; }

    ~Password()
    {
        if (fromFile) {
            explicit_bzero(fromFile, vncPasswdLength + 1);
            free(fromFile);
        }
        explicit_bzero(typedOrStored, sizeof typedOrStored);
    }
};

// reason: what the notice says, empty when simply none was had.
SetupResult reportReadingFailed(const SessionState& s, std::string reason = {})
{
    // Given up on purpose: no failure to tell.
    if (s.stopRequested())
        return SetupResult::transferFailed();
    s.report.say("Reading password failed\n");
    return SetupResult::failed(ConnectFailure::NoPassword, std::move(reason));
}

// Names the file and why it gave no password: the system's reason, or too few bytes.
SetupResult reportFileUnreadable(const SessionState& s, const char* file, int error)
{
    const std::string why = error != 0
        ? std::string(strerror(error))
        : "it holds fewer than " + std::to_string(vncPasswdLength) + " bytes";
    if (error != 0)
        s.report.say("Reading password failed: %s: %s\n", file, strerror(error));
    else
        s.report.say(
            "Reading password failed: %s holds fewer than %d bytes\n", file, vncPasswdLength);
    return SetupResult::failed(ConnectFailure::NoPassword,
        std::string("The password file ") + file + " cannot be read: " + why + ".");
}

// Asks on the terminal, when the owner lets it and there is one, else the owner.
bool askPassword(const SessionState& s, char* buf, size_t size)
{
    const SessionStop stop = s.stop();
    if (s.options.terminalPrompts && HaveTerminal())
        return readPasswordFromTerminal(
            "Password: ", buf, size, [&stop] { return stop.requested(); });
    return s.delegate.askPassword(s.askedName(), buf, size, stop);
}

// The password from the file named by -passwd, else the store, else asked for.
SetupResult obtainPassword(const SessionState& s, Password& password)
{
    if (!s.options.passwdFile.empty()) {
        const char* file = s.options.passwdFile.c_str();
        password.fromFile = vncDecryptPasswdFromFile(file);
        return password.fromFile ? SetupResult::done() : reportFileUnreadable(s, file, errno);
    }
    s.report.raw("Trying to find password in prefs\n");
    if (s.delegate.storedPassword(s.target.pszServer, password.typedOrStored))
        return SetupResult::done();
    char* typed = password.typedOrStored;
    if (!askPassword(s, typed, sizeof password.typedOrStored) || !*typed)
        return reportReadingFailed(s);
    if (strlen(typed) > vncPasswdLength)
        explicit_bzero(typed + vncPasswdLength, strlen(typed + vncPasswdLength));
    return SetupResult::done();
}

// Says on standard error what the server answered to the password; true when it took it.
bool reportResult(const Reporter& report, uint32_t result)
{
    switch (result) {
    case rfbVncAuthOK:
        report.say("VNC authentication succeeded\n");
        return true;
    case rfbVncAuthFailed:
        report.say("VNC authentication failed\n");
        return false;
    case rfbVncAuthTooMany:
        report.say("VNC authentication failed - too many tries\n");
        return false;
    default:
        report.say("Unknown VNC authentication result: %d\n", static_cast<int>(result));
        return false;
    }
}

// The refused password's outcome; the server's own words (3.8), when it gave them, stand as
// the reason.
SetupResult refusedPassword(uint32_t result, const std::string& serverWords)
{
    const auto refused = [&serverWords](ConnectFailure failure, std::string ownWords) {
        return SetupResult::failed(
            failure, serverWords.empty() ? std::move(ownWords) : "The server says: " + serverWords);
    };
    switch (result) {
    case rfbVncAuthFailed:
        return refused(ConnectFailure::WrongPassword, "The server did not accept it.");
    case rfbVncAuthTooMany:
        return refused(ConnectFailure::WrongPassword,
            "Too many tries: the server refuses logins for a while.");
    default:
        return refused(ConnectFailure::Refused,
            "It gave an unknown answer to the password (" + std::to_string(result) + ").");
    }
}

} // namespace

SetupResult AuthenticateVNC(SessionState& s, bool oldScheme)
{
    if (oldScheme) {
        s.report.raw("\n%s: VNC server uses the old authentication scheme.\n"
                     "You should kill your old desktop(s) and restart.\n"
                     "If you really need to connect to this desktop use quenby3.2\n\n",
            s.report.programName());
        return SetupResult::failed(
            ConnectFailure::UnsupportedSecurity, "It wants the old VNC Authentication of RFB 3.2.");
    }
    unsigned char challenge[rfbChallengeLength];
    if (!s.stream.ReadExact(reinterpret_cast<char*>(challenge), sizeof challenge))
        return SetupResult::transferFailed();
    {
        Password password;
        if (SetupResult obtained = obtainPassword(s, password); !obtained)
            return obtained;
        vncEncryptBytes(challenge, password.text());
    }
    if (!s.stream.WriteExact(reinterpret_cast<const char*>(challenge), sizeof challenge))
        return SetupResult::transferFailed();
    uint32_t result;
    if (!ReadU32(s.stream, &result))
        return SetupResult::transferFailed();
    if (reportResult(s.report, result))
        return SetupResult::done();
    return refusedPassword(result, ReportSecurityFailureReason(s));
}
