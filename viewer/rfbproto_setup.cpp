#include "keepalive.h"
#include "rfbproto.h"
#include "security_types.h"
#include "session_state.h"
#include "sockets.h"
#include "system_reason.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>

const int endianTest = 1;

namespace {

constexpr int viewerMajor = 3;
// Longest desktop name or failure reason accepted from a server: a longer one is hostile or
// corrupt, and allocating it could exhaust memory.
constexpr uint32_t maxServerTextLength = 1 << 20;

struct ServerVersion {
    int major = 0;
    int minor = 0;

    bool atLeast37() const { return major > 3 || (major == 3 && minor >= 7); }
    bool olderThan33() const { return major == 3 && minor < 3; }
};

// How the set-up of one connection went; retry33 asks for a connection in 3.3 once more.
struct Attempt {
    SetupResult result;
    bool retry33 = false;
};

// Reads a server text of the given length into a new zero-terminated buffer; null when the
// length is over the limit (reported, naming what) or the read failed.
std::unique_ptr<char[]> readServerText(SessionState& s, uint32_t length, const char* what)
{
    if (length > maxServerTextLength) {
        s.report.say("%s from VNC server is too long (%u bytes, at most %u)\n", what, length,
            maxServerTextLength);
        return nullptr;
    }
    auto text = std::make_unique<char[]>(length + 1);
    if (!s.stream.ReadExact(text.get(), static_cast<int>(length)))
        return nullptr;
    text[length] = '\0';
    return text;
}

// A server that closed or went quiet before its version: a VNC server that turned us away
// without a word, or something else.
SetupResult silentPeer(const SessionState& s, int error)
{
    if (s.stream.aborted())
        return SetupResult::transferFailed();
    if (error == EAGAIN || error == EWOULDBLOCK)
        return SetupResult::failed(ConnectFailure::Silent,
            "It did not answer within " + std::to_string(s.options.setupTimeoutMs / 1000) + " s.");
    return SetupResult::failed(ConnectFailure::NotVnc, "It closed the connection without a word.");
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
SetupResult exchangeVersions(SessionState& s, bool speak38, ServerVersion* server)
{
    rfbProtocolVersionMsg pv;
    errno = 0;
    // A listening viewer's caller may just have gone away: no failure to report.
    const bool received = s.options.listenSpecified
        ? s.stream.ReadExactQuietly(pv, rfbProtocolVersionLength)
        : s.stream.ReadExact(pv, rfbProtocolVersionLength);
    if (!received)
        return silentPeer(s, errno);
    pv[rfbProtocolVersionLength] = '\0';

    if (sscanf(pv, "RFB %03d.%03d\n", &server->major, &server->minor) != 2) {
        s.report.say("Not a valid VNC server\n");
        return SetupResult::failed(
            ConnectFailure::NotVnc, "It does not answer as a VNC server does.");
    }
    s.report.say("VNC server supports protocol version %d.%d (viewer %d.%d)\n", server->major,
        server->minor, viewerMajor, speak38 ? 8 : 3);

    s.rfbMinorVersion = replyMinor(*server, speak38);
    // The scan read at most three characters for the minor number, so the reply is 12 bytes.
    char reply[32];
    snprintf(reply, sizeof reply, "RFB %03d.%03d\n", viewerMajor, s.rfbMinorVersion);
    return SetupResult::transferred(s.stream.WriteExact(reply, rfbProtocolVersionLength));
}

SetupResult unsupportedSecurity(uint32_t scheme)
{
    const char* name = securityTypeName(scheme);
    const std::string number = "number " + std::to_string(scheme);
    return SetupResult::failed(ConnectFailure::UnsupportedSecurity,
        "It wants " + (name ? name + (" (" + number + ")") : "security type " + number) + ".");
}

} // namespace

SetupResult noLongerEncrypted(const SessionState& s, const std::string& offers)
{
    s.report.say("%s no longer offers an encrypted connection (it gave one before)%s\n",
        s.messageName().c_str(), offers.empty() ? "" : (": " + offers).c_str());
    return SetupResult::failed(ConnectFailure::Downgraded,
        "It gave an encrypted connection before; now it offers "
            + (offers.empty() ? "RFB 3.3, which has none" : offers)
            + ". If that is right: trevalo-servers unpin " + s.messageName());
}

namespace {

Attempt negotiateSecurity33(SessionState& s, ServerVersion server)
{
    if (s.options.securityChoice == SecurityChoice::Tls) {
        s.report.say("%s speaks only RFB %d.%d, which has no encrypted sessions (security=tls)\n",
            s.target.pszServer.empty() ? "The VNC server" : s.target.pszServer.c_str(),
            server.major, server.minor);
        return { SetupResult::failed(ConnectFailure::UnsupportedSecurity,
            "It speaks only RFB 3.3, which has no encrypted sessions (security=tls).") };
    }
    if (s.encryptionPinned)
        return { noLongerEncrypted(s, "") };
    uint32_t scheme = 0;
    if (!ReadU32(s.stream, &scheme))
        return { SetupResult::transferFailed() };
    switch (scheme) {
    case rfbConnFailed:
        return { ReportConnectionFailed(s) };
    case rfbNoAuth:
        s.report.say("No authentication needed\n");
        return { SetupResult::done() };
    case rfbVncAuth:
        return { AuthenticateVNC(s, server.olderThan33()) };
    default:
        s.report.say(
            "Unknown authentication scheme from VNC server: %d\n", static_cast<int>(scheme));
        return { unsupportedSecurity(scheme) };
    }
}

// ClientInit, then ServerInit and the desktop name into si and desktopName.
SetupResult exchangeInit(SessionState& s)
{
    rfbClientInitMsg ci { static_cast<uint8_t>(s.options.shareDesktop ? 1 : 0) };
    if (!s.stream.WriteExact(reinterpret_cast<char*>(&ci), sizeof ci))
        return SetupResult::transferFailed();
    rfbServerInitMsg& si = s.si;
    if (!s.stream.ReadExact(reinterpret_cast<char*>(&si), sizeof si))
        return SetupResult::transferFailed();
    si.framebufferWidth = Swap16IfLE(si.framebufferWidth);
    si.framebufferHeight = Swap16IfLE(si.framebufferHeight);
    si.format.redMax = Swap16IfLE(si.format.redMax);
    si.format.greenMax = Swap16IfLE(si.format.greenMax);
    si.format.blueMax = Swap16IfLE(si.format.blueMax);
    si.nameLength = Swap32IfLE(si.nameLength);
    s.publishSize();

    auto name = readServerText(s, si.nameLength, "desktop name");
    if (!name)
        return SetupResult::transferFailed();
    s.desktopName = name.get();
    return SetupResult::done();
}

// Whether a server that lists only types we do not speak gets one more connection in 3.3,
// where some (UltraVNC's) offer VNC Authentication: never when the session must be encrypted.
bool mayFallBackTo33(const SessionState& s)
{
    return s.options.protocolChoice == ProtocolChoice::Auto
        && s.options.securityChoice != SecurityChoice::Tls && !s.encryptionPinned;
}

Attempt runSetup(SessionState& s, bool speak38)
{
    ServerVersion server;
    if (SetupResult versions = exchangeVersions(s, speak38, &server); !versions)
        return { std::move(versions) };
    if (s.rfbMinorVersion < 7) {
        Attempt security = negotiateSecurity33(s, server);
        if (!security.result)
            return security;
        return { exchangeInit(s) };
    }
    bool noTypeSpoken = false;
    SetupResult security = NegotiateSecurityTypes(s, &noTypeSpoken);
    if (!security)
        return { std::move(security), noTypeSpoken && mayFallBackTo33(s) };
    return { exchangeInit(s) };
}

// Closes the connection that gave nothing to speak and opens a new one to the same server, for
// the 3.3 retry.
SetupResult connectAgain(SessionState& s)
{
    s.stream.close();
    s.rfbsock = -1;
    s.report.say("connecting again with RFB 3.3\n");
    const std::string host = s.connectedHost;
    return ConnectToRFBServer(s, host.c_str(), s.connectedPort);
}

// A session that went encrypted pins its server to encryption for good.
void pinWhenEncrypted(SessionState& s)
{
    if (!s.secured || s.encryptionPinned || s.target.pszServer.empty())
        return;
    if (!s.delegate.pinEncryption(s.target.pszServer))
        s.report.say("that %s gives encrypted sessions was not saved\n", s.messageName().c_str());
}

const char* significance(uint8_t bigEndian)
{
    return bigEndian ? "Most" : "Least";
}

} // namespace

bool ReadU32(Stream& stream, uint32_t* value)
{
    if (!stream.ReadExact(reinterpret_cast<char*>(value), sizeof *value))
        return false;
    *value = Swap32IfLE(*value);
    return true;
}

SetupResult ReportConnectionFailed(SessionState& s)
{
    auto reason = ReadServerString(s, "failure reason");
    if (!reason)
        return SetupResult::transferFailed();
    s.report.say("VNC connection failed: %s\n", reason.get());
    return SetupResult::failed(ConnectFailure::Refused, reason.get());
}

std::unique_ptr<char[]> ReadServerString(SessionState& s, const char* what)
{
    uint32_t length = 0;
    return ReadU32(s.stream, &length) ? readServerText(s, length, what) : nullptr;
}

SetupResult ConnectToRFBServer(SessionState& s, const char* host, int port)
{
    EndSecuredSession(s);
    unsigned int addr = 0;
    if (!StringToIPAddr(host, &addr)) {
        s.report.say("couldn't convert '%s' to host address\n", host);
        return SetupResult::failed(ConnectFailure::Unreachable, "Name not found");
    }
    s.rfbsock = ConnectToTcpAddr(s.stream, s.report, addr, port, s.options.setupTimeoutMs);
    if (s.rfbsock < 0) {
        const int error = errno;
        if (s.stream.aborted())
            return SetupResult::transferFailed();
        s.report.say("unable to connect to VNC server\n");
        return SetupResult::failed(ConnectFailure::Unreachable, systemReason(error));
    }
    s.connectedHost = host;
    s.connectedPort = port;
    return SetupResult::done();
}

SetupResult InitialiseRFBConnection(SessionState& s)
{
    s.rfbMinorVersion = 3;
    const SessionConfig& o = s.options;
    s.encryptionPinned
        = !s.target.pszServer.empty() && s.delegate.encryptionPinned(s.target.pszServer);
    const bool speak38 = o.protocolChoice != ProtocolChoice::Rfb33
        || o.securityChoice == SecurityChoice::Tls || s.encryptionPinned;
    Attempt attempt = runSetup(s, speak38);
    if (attempt.retry33) {
        SetupResult again = connectAgain(s);
        Attempt fallback = again ? runSetup(s, false) : Attempt { std::move(again) };
        // Unless 3.3 got as far as a password, what 3.8 offered is what the user must hear.
        if (fallback.result || fallback.result.isPasswordFailure())
            attempt = std::move(fallback);
    }
    if (attempt.result && !ClearTransferTimeout(s.rfbsock, s.report))
        attempt.result = SetupResult::transferFailed();
    if (attempt.result && !KeepSessionAlive(s.rfbsock, s.report))
        attempt.result = SetupResult::transferFailed();
    if (!attempt.result) {
        EndSecuredSession(s);
        return std::move(attempt.result);
    }
    pinWhenEncrypted(s);
    s.report.say("Desktop name \"%s\"\n", s.desktopName.c_str());
    s.report.say(
        "Connected to VNC server, using protocol version %d.%d\n", viewerMajor, s.rfbMinorVersion);
    s.report.say("VNC server default format:\n");
    PrintPixelFormat(s.report, &s.si.format);
    return SetupResult::done();
}

void PrintPixelFormat(const Reporter& report, const rfbPixelFormat* format)
{
    if (format->bitsPerPixel == 1) {
        report.raw("Single bit per pixel.\n");
        report.raw("%s significant bit in each byte is leftmost on the screen.\n",
            significance(format->bigEndian));
        return;
    }
    report.raw("%d bits per pixel.\n", format->bitsPerPixel);
    if (format->bitsPerPixel != 8)
        report.raw("%s significant byte first in each pixel.\n", significance(format->bigEndian));
    if (format->trueColour) {
        report.raw("true colour: max red %d green %d blue %d\n", format->redMax, format->greenMax,
            format->blueMax);
        report.raw("            shift red %d green %d blue %d\n", format->redShift,
            format->greenShift, format->blueShift);
    } else {
        report.raw("Uses a colour map (not true colour).\n");
    }
}
