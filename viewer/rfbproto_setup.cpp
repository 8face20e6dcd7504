#include "args.h"
#include "connect_outcome.h"
#include "keepalive.h"
#include "rfbproto.h"
#include "sockets.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>

int rfbsock = -1;
rfbServerInitMsg si;
char* desktopName = nullptr;
const int endianTest = 1;

namespace {

constexpr int viewerMajor = 3;
constexpr int viewerMinor = 3;
// Longest desktop name or failure reason accepted from a server: a longer one is hostile or
// corrupt, and allocating it could exhaust memory.
constexpr uint32_t maxServerTextLength = 1 << 20;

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

bool readU32(int sock, uint32_t* value)
{
    if (!ReadExact(sock, reinterpret_cast<char*>(value), sizeof *value)) {
        return false;
    }
    *value = Swap32IfLE(*value);
    return true;
}

// Version exchange: reads the server's version, answers with ours (or the server's own when it
// is older than 3.3, which sets *oldScheme).
bool exchangeVersions(int sock, bool* oldScheme)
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

    int major = 0;
    int minor = 0;
    if (sscanf(pv, "RFB %03d.%03d\n", &major, &minor) != 2) {
        fprintf(stderr, "%s: Not a valid VNC server\n", programName);
        noteConnectFailure(ConnectFailure::NotVnc, "It does not answer as a VNC server does.");
        return false;
    }
    fprintf(stderr, "%s: VNC server supports protocol version %d.%d (viewer %d.%d)\n", programName,
        major, minor, viewerMajor, viewerMinor);

    *oldScheme = major == 3 && minor < 3;
    int replyMinor = *oldScheme ? minor : viewerMinor;
    // The scan read at most three characters for the minor number, so the reply is 12 bytes.
    char reply[32];
    snprintf(reply, sizeof reply, "RFB %03d.%03d\n", viewerMajor, replyMinor);
    return WriteExact(sock, reply, rfbProtocolVersionLength);
}

void noteUnsupportedSecurity(uint32_t scheme)
{
    const std::string name = securityTypeName(scheme);
    const std::string number = "number " + std::to_string(scheme);
    noteConnectFailure(ConnectFailure::UnsupportedSecurity,
        name.empty() ? "Security type " + number : name + " (" + number + ")");
}

bool negotiateSecurity(int sock, const char* pszServer, bool oldScheme)
{
    uint32_t scheme = 0;
    if (!readU32(sock, &scheme)) {
        return false;
    }
    switch (scheme) {
    case rfbConnFailed: {
        uint32_t reasonLength = 0;
        if (!readU32(sock, &reasonLength)) {
            return false;
        }
        auto reason = readServerText(sock, reasonLength, "failure reason");
        if (reason) {
            fprintf(stderr, "%s: VNC connection failed: %.*s\n", programName,
                static_cast<int>(reasonLength), reason.get());
            noteConnectFailure(ConnectFailure::Refused, reason.get());
        }
        return false;
    }
    case rfbNoAuth:
        fprintf(stderr, "%s: No authentication needed\n", programName);
        return true;
    case rfbVncAuth:
        return AuthenticateVNC(sock, pszServer, oldScheme);
    default:
        fprintf(stderr, "%s: Unknown authentication scheme from VNC server: %d\n", programName,
            static_cast<int>(scheme));
        noteUnsupportedSecurity(scheme);
        return false;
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

const char* significance(uint8_t bigEndian)
{
    return bigEndian ? "Most" : "Least";
}

} // namespace

bool ConnectToRFBServer(const char* host, int port)
{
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
    return true;
}

bool InitialiseRFBConnection(const char* pszServer, int sock)
{
    bool oldScheme = false;
    if (!exchangeVersions(sock, &oldScheme) || !negotiateSecurity(sock, pszServer, oldScheme)
        || !exchangeInit(sock) || !ClearTransferTimeout(sock) || !KeepSessionAlive(sock)) {
        // A transfer that failed later on: the server went away during the set-up.
        if (!ConnectionAborted())
            noteConnectFailure(
                ConnectFailure::NotVnc, "It closed the connection during the set-up.");
        return false;
    }
    fprintf(stderr, "%s: Desktop name \"%s\"\n", programName, desktopName);
    fprintf(stderr, "%s: Connected to VNC server, using protocol version %d.%d\n", programName,
        viewerMajor, viewerMinor);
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
