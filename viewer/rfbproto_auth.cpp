#include "args.h"
#include "passwordlookup.h"
#include "passwordprompt.h"
#include "rfbproto.h"
#include "sockets.h"
#include "vncauth.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

bool reportReadingFailed()
{
    fprintf(stderr, "%s: Reading password failed\n", programName);
    return false;
}

// Names the file and why it gave no password: the system's reason, or too few bytes.
bool reportFileUnreadable(const char* file, int error)
{
    if (error != 0)
        fprintf(
            stderr, "%s: Reading password failed: %s: %s\n", programName, file, strerror(error));
    else
        fprintf(stderr, "%s: Reading password failed: %s holds fewer than %d bytes\n", programName,
            file, vncPasswdLength);
    return false;
}

// The password from the file named by -passwd, else the store, else the terminal prompt.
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
    if (!readPasswordFromTerminal("Password: ", typed, sizeof password.typedOrStored) || !*typed)
        return reportReadingFailed();
    if (strlen(typed) > vncPasswdLength)
        explicit_bzero(typed + vncPasswdLength, strlen(typed + vncPasswdLength));
    return true;
}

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

} // namespace

bool AuthenticateVNC(int sock, const char* pszServer, bool oldScheme)
{
    if (oldScheme) {
        fprintf(stderr,
            "\n%s: VNC server uses the old authentication scheme.\n"
            "You should kill your old desktop(s) and restart.\n"
            "If you really need to connect to this desktop use quenby3.2\n\n",
            programName);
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
    if (!ReadExact(sock, reinterpret_cast<char*>(&result), sizeof result))
        return false;
    if (reportResult(Swap32IfLE(result)))
        return true;
    ReportSecurityFailureReason(sock);
    return false;
}
