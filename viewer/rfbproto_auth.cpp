#include "args.h"
#include "connect_outcome.h"
#include "password_request.h"
#include "passwordlookup.h"
#include "passwordprompt.h"
#include "rfbproto.h"
#include "sockets.h"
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
bool reportReadingFailed(std::string reason = {})
{
    // Given up on purpose: no failure to tell.
    if (PasswordRequestGivenUp())
        return false;
    fprintf(stderr, "%s: Reading password failed\n", programName);
    noteConnectFailure(ConnectFailure::NoPassword, std::move(reason));
    return false;
}

// Names the file and why it gave no password: the system's reason, or too few bytes.
bool reportFileUnreadable(const char* file, int error)
{
    const std::string why = error != 0
        ? std::string(strerror(error))
        : "it holds fewer than " + std::to_string(vncPasswdLength) + " bytes";
    if (error != 0)
        fprintf(
            stderr, "%s: Reading password failed: %s: %s\n", programName, file, strerror(error));
    else
        fprintf(stderr, "%s: Reading password failed: %s holds fewer than %d bytes\n", programName,
            file, vncPasswdLength);
    noteConnectFailure(ConnectFailure::NoPassword,
        std::string("The password file ") + file + " cannot be read: " + why + ".");
    return false;
}

// Asks on the terminal, else through the request of a run without one.
bool askPassword(const char* pszServer, char* buf, size_t size)
{
    if (HaveTerminal())
        return readPasswordFromTerminal("Password: ", buf, size, PasswordRequestGivenUp);
    return RequestPassword(pszServer ? pszServer : hostname, buf, size);
}

// The password from the file named by -passwd, else the store, else asked for.
bool obtainPassword(const char* pszServer, Password& password)
{
    if (passwdFile) {
        password.fromFile = vncDecryptPasswdFromFile(passwdFile);
        return password.fromFile ? true : reportFileUnreadable(passwdFile, errno);
    }
    fprintf(stderr, "Trying to find password in prefs\n");
    if (getPassword(pszServer, password.typedOrStored))
        return true;
    fflush(stdout); // the lookup's not-found line comes before the prompt
    char* typed = password.typedOrStored;
    if (!askPassword(pszServer, typed, sizeof password.typedOrStored) || !*typed)
        return reportReadingFailed();
    if (strlen(typed) > vncPasswdLength)
        explicit_bzero(typed + vncPasswdLength, strlen(typed + vncPasswdLength));
    return true;
}

// Says on standard error what the server answered to the password; true when it took it.
bool reportResult(uint32_t result)
{
    switch (result) {
    case rfbVncAuthOK:
        fprintf(stderr, "%s: VNC authentication succeeded\n", programName);
        return true;
    case rfbVncAuthFailed:
        fprintf(stderr, "%s: VNC authentication failed\n", programName);
        return false;
    case rfbVncAuthTooMany:
        fprintf(stderr, "%s: VNC authentication failed - too many tries\n", programName);
        return false;
    default:
        fprintf(stderr, "%s: Unknown VNC authentication result: %d\n", programName,
            static_cast<int>(result));
        return false;
    }
}

// The refused password's outcome; the server's own words (3.8), when it gave them, stand as
// the reason.
void noteRefusedPassword(uint32_t result, const std::string& serverWords)
{
    const auto note = [&serverWords](ConnectFailure failure, std::string ownWords) {
        noteConnectFailure(
            failure, serverWords.empty() ? std::move(ownWords) : "The server says: " + serverWords);
    };
    switch (result) {
    case rfbVncAuthFailed:
        note(ConnectFailure::WrongPassword, "The server did not accept it.");
        break;
    case rfbVncAuthTooMany:
        note(ConnectFailure::WrongPassword,
            "Too many tries: the server refuses logins for a while.");
        break;
    default:
        note(ConnectFailure::Refused,
            "It gave an unknown answer to the password (" + std::to_string(result) + ").");
        break;
    }
}

} // namespace

bool AuthenticateVNC(int sock, const char* pszServer, bool oldScheme)
{
    if (oldScheme) {
        fprintf(stderr,
            "\n%s: VNC server uses the old authentication scheme.\n"
            "You should kill your old desktop(s) and restart.\n"
            "If you really need to connect to this desktop use quenby3.2\n\n",
            programName);
        noteConnectFailure(
            ConnectFailure::UnsupportedSecurity, "It wants the old VNC Authentication of RFB 3.2.");
        return false;
    }
    unsigned char challenge[rfbChallengeLength];
    if (!ReadExact(sock, reinterpret_cast<char*>(challenge), sizeof challenge))
        return false;
    {
        Password password;
        if (!obtainPassword(pszServer, password))
            return false;
        vncEncryptBytes(challenge, password.text());
    }
    if (!WriteExact(sock, reinterpret_cast<const char*>(challenge), sizeof challenge))
        return false;
    uint32_t result;
    if (!ReadU32(sock, &result))
        return false;
    if (reportResult(result))
        return true;
    noteRefusedPassword(result, ReportSecurityFailureReason(sock));
    return false;
}
