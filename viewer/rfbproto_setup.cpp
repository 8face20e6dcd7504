#include "args.h"
#include "connect_outcome.h"
#include "keepalive.h"
#include "rfbproto.h"
#include "security_types.h"
#include "sockets.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>

int rfbsock = -1;
rfbServerInitMsg si;
char* desktopName = nullptr;
const int endianTest = 1;
int rfbMinorVersion = 3;

namespace {

constexpr int viewerMajor = 3;
// Longest desktop name or failure reason accepted from a server: a longer one is hostile or
// corrupt, and allocating it could exhaust memory.
constexpr uint32_t maxServerTextLength = 1 << 20;

// Where ConnectToRFBServer connected last: the set-up connects there again to retry with 3.8.
std::string connectedHost;
int connectedPort = 0;

struct ServerVersion {
    int major = 0;
    int minor = 0;

    bool atLeast37() const { return major > 3 || (major == 3 && minor >= 7); }
    bool olderThan33() const { return major == 3 && minor < 3; }
};

enum class SetupResult { Ready, Failed, Refused33 };

// Reads a server text of the given length into a new zero-terminated buffer; null when the
// length is over the limit (reported, naming what) or the read failed.
std::unique_ptr<char[]> readServerText(int sock, uint32_t length, const char* what)
{
    if (length > maxServerTextLength) {
        fprintf(stderr, "%s: %s from VNC server is too long (%u bytes, at most %u)\n", programName,
            what, length, maxServerTextLength);
        return nullptr;
    }
    auto text = std::make_unique<char[]>(length + 1);
    if (!ReadExact(sock, text.get(), static_cast<int>(length))) {
        return nullptr;
    }
    text[length] = '\0';
    return text;
}

// A server that closed or went quiet before its version: a VNC server that turned us away
// without a word, or something else.
void noteSilentPeer(int error)
{
    if (ConnectionAborted())
        return;
    noteConnectFailure(ConnectFailure::NotVnc,
        error == EAGAIN || error == EWOULDBLOCK
            ? "It did not answer within " + std::to_string(setupTimeoutMs / 1000) + " s."
            : "It closed the connection without a word.");
}

// The minor version we answer with: the server's own below 3.3 (the old scheme), 3 unless both
// sides speak more, else 7 to a 3.7 server and 8 to any later one (Apple's announce 3.889).
int replyMinor(ServerVersion server, bool speak38)
{
    if (server.olderThan33())
        return server.minor;
    if (!speak38 || !server.atLeast37())
        return 3;
    return server.major == 3 && server.minor == 7 ? 7 : 8;
}

// Version exchange: reads the server's version into *server and answers.
bool exchangeVersions(int sock, bool speak38, ServerVersion* server)
{
    if (listenSpecified) {
        errorMessageFromReadExact = false;
    }
    rfbProtocolVersionMsg pv;
    errno = 0;
    bool received = ReadExact(sock, pv, rfbProtocolVersionLength);
    const int error = errno;
    errorMessageFromReadExact = true;
    if (!received) {
        noteSilentPeer(error);
        return false;
    }
    pv[rfbProtocolVersionLength] = '\0';

    if (sscanf(pv, "RFB %03d.%03d\n", &server->major, &server->minor) != 2) {
        fprintf(stderr, "%s: Not a valid VNC server\n", programName);
        noteConnectFailure(ConnectFailure::NotVnc, "It does not answer as a VNC server does.");
        return false;
    }
    fprintf(stderr, "%s: VNC server supports protocol version %d.%d (viewer %d.%d)\n", programName,
        server->major, server->minor, viewerMajor, speak38 ? 8 : 3);

    rfbMinorVersion = replyMinor(*server, speak38);
    // The scan read at most three characters for the minor number, so the reply is 12 bytes.
    char reply[32];
    snprintf(reply, sizeof reply, "RFB %03d.%03d\n", viewerMajor, rfbMinorVersion);
    return WriteExact(sock, reply, rfbProtocolVersionLength);
}

void noteUnsupportedSecurity(uint32_t scheme)
{
    const char* name = securityTypeName(scheme);
    const std::string number = "number " + std::to_string(scheme);
    noteConnectFailure(ConnectFailure::UnsupportedSecurity,
        "It wants " + (name ? name + (" (" + number + ")") : "security type " + number) + ".");
}

// What a server that announced 3.7 or later answered to our 3.3: a failure, whose reason is
// shown when it reads as one, or something no 3.3 server sends. Either way a refusal.
SetupResult noteRefusal(int sock, uint32_t scheme)
{
    std::string why;
    uint32_t length = 0;
    if (scheme == rfbConnFailed && ReadU32(sock, &length) && length <= maxServerTextLength) {
        std::string reason(length, '\0');
        if (ReadExact(sock, reason.data(), static_cast<int>(length)))
            why = ": " + reason;
    }
    fprintf(stderr, "%s: VNC server refused an RFB 3.3 client%s\n", programName, why.c_str());
    return SetupResult::Refused33;
}

SetupResult negotiateSecurity33(int sock, const char* pszServer, ServerVersion server)
{
    if (securityChoice == SecurityChoice::Tls) {
        fprintf(stderr,
            "%s: %s speaks only RFB %d.%d, which has no encrypted sessions (security=tls)\n",
            programName, pszServer && *pszServer ? pszServer : "The VNC server", server.major,
            server.minor);
        noteConnectFailure(ConnectFailure::UnsupportedSecurity,
            "It speaks only RFB 3.3, which has no encrypted sessions (security=tls).");
        return SetupResult::Failed;
    }
    // A newer server that turns 3.3 away may just close: that is its answer, not a fault.
    const bool mayRetry = protocolChoice == ProtocolChoice::Auto && server.atLeast37();
    uint32_t scheme = 0;
    errorMessageFromReadExact = !mayRetry;
    const bool received = ReadU32(sock, &scheme);
    errorMessageFromReadExact = true;
    if (!received) {
        if (!mayRetry)
            return SetupResult::Failed;
        fprintf(stderr, "%s: VNC server closed the connection after our RFB 3.3\n", programName);
        return SetupResult::Refused33;
    }
    if (mayRetry && scheme != rfbNoAuth && scheme != rfbVncAuth) {
        return noteRefusal(sock, scheme);
    }
    switch (scheme) {
    case rfbConnFailed:
        ReportConnectionFailed(sock);
        return SetupResult::Failed;
    case rfbNoAuth:
        fprintf(stderr, "%s: No authentication needed\n", programName);
        return SetupResult::Ready;
    case rfbVncAuth:
        return AuthenticateVNC(sock, pszServer, server.olderThan33()) ? SetupResult::Ready
                                                                      : SetupResult::Failed;
    default:
        fprintf(stderr, "%s: Unknown authentication scheme from VNC server: %d\n", programName,
            static_cast<int>(scheme));
        noteUnsupportedSecurity(scheme);
        return SetupResult::Failed;
    }
}

// ClientInit, then ServerInit and the desktop name into si and desktopName.
bool exchangeInit(int sock)
{
    rfbClientInitMsg ci { static_cast<uint8_t>(shareDesktop ? 1 : 0) };
    if (!WriteExact(sock, reinterpret_cast<char*>(&ci), sizeof ci)) {
        return false;
    }
    if (!ReadExact(sock, reinterpret_cast<char*>(&si), sizeof si)) {
        return false;
    }
    si.framebufferWidth = Swap16IfLE(si.framebufferWidth);
    si.framebufferHeight = Swap16IfLE(si.framebufferHeight);
    si.format.redMax = Swap16IfLE(si.format.redMax);
    si.format.greenMax = Swap16IfLE(si.format.greenMax);
    si.format.blueMax = Swap16IfLE(si.format.blueMax);

    si.nameLength = Swap32IfLE(si.nameLength);

    auto name = readServerText(sock, si.nameLength, "desktop name");
    if (!name) {
        return false;
    }
    delete[] desktopName;
    desktopName = name.release();
    return true;
}

SetupResult runSetup(const char* pszServer, int sock, bool speak38)
{
    ServerVersion server;
    if (!exchangeVersions(sock, speak38, &server)) {
        return SetupResult::Failed;
    }
    SetupResult security = rfbMinorVersion >= 7
        ? (NegotiateSecurityTypes(sock, pszServer) ? SetupResult::Ready : SetupResult::Failed)
        : negotiateSecurity33(sock, pszServer, server);
    if (security != SetupResult::Ready) {
        return security;
    }
    return exchangeInit(sock) ? SetupResult::Ready : SetupResult::Failed;
}

// Closes the refused connection and opens a new one to the same server, for the 3.8 retry.
bool connectAgain(int* sock)
{
    CloseConnection(*sock);
    rfbsock = -1;
    fprintf(stderr, "%s: connecting again with RFB 3.8\n", programName);
    if (!ConnectToRFBServer(connectedHost.c_str(), connectedPort)) {
        return false;
    }
    *sock = rfbsock;
    return true;
}

const char* significance(uint8_t bigEndian)
{
    return bigEndian ? "Most" : "Least";
}

} // namespace

bool ReadU32(int sock, uint32_t* value)
{
    if (!ReadExact(sock, reinterpret_cast<char*>(value), sizeof *value)) {
        return false;
    }
    *value = Swap32IfLE(*value);
    return true;
}

void ReportConnectionFailed(int sock)
{
    auto reason = ReadServerString(sock, "failure reason");
    if (reason) {
        fprintf(stderr, "%s: VNC connection failed: %s\n", programName, reason.get());
        noteConnectFailure(ConnectFailure::Refused, reason.get());
    }
}

std::unique_ptr<char[]> ReadServerString(int sock, const char* what)
{
    uint32_t length = 0;
    return ReadU32(sock, &length) ? readServerText(sock, length, what) : nullptr;
}

const char* ConnectedHost()
{
    return connectedHost.c_str();
}

bool ConnectToRFBServer(const char* host, int port)
{
    EndSecuredSession();
    unsigned int addr = 0;
    if (!StringToIPAddr(host, &addr)) {
        fprintf(stderr, "%s: couldn't convert '%s' to host address\n", programName, host);
        noteConnectFailure(ConnectFailure::Unreachable, "Name not found");
        return false;
    }
    rfbsock = ConnectToTcpAddr(addr, port);
    if (rfbsock < 0) {
        const int error = errno;
        if (ConnectionAborted())
            return false;
        fprintf(stderr, "%s: unable to connect to VNC server\n", programName);
        noteConnectFailure(ConnectFailure::Unreachable, systemReason(error));
        return false;
    }
    connectedHost = host;
    connectedPort = port;
    return true;
}

bool InitialiseRFBConnection(const char* pszServer, int sock)
{
    rfbMinorVersion = 3;
    const bool speak38
        = protocolChoice == ProtocolChoice::Rfb38 || securityChoice == SecurityChoice::Tls;
    SetupResult result = runSetup(pszServer, sock, speak38);
    if (result == SetupResult::Refused33) {
        result = connectAgain(&sock) ? runSetup(pszServer, sock, true) : SetupResult::Failed;
    }
    if (result != SetupResult::Ready || !ClearTransferTimeout(sock) || !KeepSessionAlive(sock)) {
        EndSecuredSession();
        // A transfer that failed later on: the server went away during the set-up.
        if (!ConnectionAborted())
            noteConnectFailure(
                ConnectFailure::NotVnc, "It closed the connection during the set-up.");
        return false;
    }
    fprintf(stderr, "%s: Desktop name \"%s\"\n", programName, desktopName);
    fprintf(stderr, "%s: Connected to VNC server, using protocol version %d.%d\n", programName,
        viewerMajor, rfbMinorVersion);
    fprintf(stderr, "%s: VNC server default format:\n", programName);
    PrintPixelFormat(&si.format);
    return true;
}

void PrintPixelFormat(const rfbPixelFormat* format)
{
    if (format->bitsPerPixel == 1) {
        fprintf(stderr, "Single bit per pixel.\n");
        fprintf(stderr, "%s significant bit in each byte is leftmost on the screen.\n",
            significance(format->bigEndian));
        return;
    }
    fprintf(stderr, "%d bits per pixel.\n", format->bitsPerPixel);
    if (format->bitsPerPixel != 8) {
        fprintf(
            stderr, "%s significant byte first in each pixel.\n", significance(format->bigEndian));
    }
    if (format->trueColour) {
        fprintf(stderr, "true colour: max red %d green %d blue %d\n", format->redMax,
            format->greenMax, format->blueMax);
        fprintf(stderr, "            shift red %d green %d blue %d\n", format->redShift,
            format->greenShift, format->blueShift);
    } else {
        fprintf(stderr, "Uses a colour map (not true colour).\n");
    }
}
