// The RFB client engine's front door. An RfbSession owns everything about one connection to a
// VNC server: the socket, the read-ahead and TLS layers, the server's initialisation, the
// options, the decoders' state and the framebuffer it draws into. It asks its owner everything
// through one SessionDelegate. Sessions share nothing, so one process may run several at once.
//
// Threads: each session has a thread of its owner's, "the session's thread", which calls
// connect() and then run(). Any other thread may call stop() and the send functions: the
// messages go into an outbox that the session's own writer writes, so no caller but the
// session's thread ever waits on the socket. Every delegate call comes on the session's thread.
#pragma once

#include "passwordlookup.h"
#include "servername.h"

#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

// ---- Pictures -------------------------------------------------------------------------------

// One pixel of the video buffer: RGB 5-6-5 in the host's byte order, as the server sends it.
using Pixel = uint16_t;

// The video buffer a session draws into: memory of the owner's, which must stay valid until
// run() has returned or the delegate has handed over another one.
struct Framebuffer {
    Pixel* v_buf = nullptr; // first pixel of row 0; null while no video buffer is attached
    int v_xsize = 0; // row pitch in pixels: pixel (x, y) is at v_buf + y * v_xsize + x
    int v_width = 0; // framebuffer width in pixels (at most v_xsize): the clip bounds
    int v_height = 0; // framebuffer height in rows
};

// A part of the framebuffer that an update drew, already inside the framebuffer.
struct DrawnRect {
    int x = 0, y = 0, w = 0, h = 0;
};

// The largest pointer shape taken, each way; larger ones are skipped with a warning.
constexpr int kCursorMaxSide = 128;

// The server's pointer shape, for an owner that draws the pointer itself.
struct CursorShape {
    int width = 0, height = 0; // 0 x 0: no pointer to draw
    int hotX = 0, hotY = 0; // the point of the shape that sits at the pointer's position
    Pixel pixels[kCursorMaxSide * kCursorMaxSide]; // width per row, in the client format
    uint8_t mask[(kCursorMaxSide + 7) / 8 * kCursorMaxSide]; // a bit per pixel, 1 shows it
    // Whether pixel (x, y) of the shape shows; each row of the mask starts on a byte.
    bool Shows(int x, int y) const
    {
        return mask[y * ((width + 7) / 8) + x / 8] & (0x80 >> (x % 8));
    }
};

// ---- How an attempt ended -------------------------------------------------------------------

// A class of failure and the reason in plain words (the system's, or the server's own when it
// gave one), for a user who cannot see standard error.
enum class ConnectFailure {
    None, // connected and set up
    Unreachable, // name lookup or TCP connect failed; reason: the system's
    NotVnc, // no valid RFB answer; reason: what it did instead
    Silent, // it took the connection and said nothing within the set-up's time-out
    Refused, // the server sent a failure reason; reason: the server's text
    WrongPassword, // VNC Authentication failed; reason: the server's verdict
    NoPassword, // the server wants a password and none could be had
    UnsupportedSecurity, // reason: the type's name and number
    Untrusted, // TLS could not be set up, or its certificate is not trusted; reason: which
    Downgraded, // a server that gave an encrypted session before offers none now; reason: what
    Cancelled, // stopped on purpose: no notice, no diagnostics
};

struct ConnectOutcome {
    ConnectFailure failure = ConnectFailure::None;
    std::string reason;
};

// Results of RfbSession::run.
constexpr int kCommStopped = 0; // stop() or a requested quit ended the loop
constexpr int kCommNoVideoBuffer = 1; // the framebuffer had no memory; nothing was sent
constexpr int kCommLost = 2; // connection lost or the stream fell out of step

// ---- What a session is given ----------------------------------------------------------------

// Which RFB version the set-up speaks: Auto answers a server in its own version (3.8 to 3.8 and
// later, 3.7 to 3.7, 3.3 to the rest) and connects once more in 3.3 when a newer server offers
// no security type Trevalo speaks; Rfb33 speaks 3.3 always and never retries; Rfb38 speaks 3.7
// or 3.8 and never 3.3.
enum class ProtocolChoice { Auto, Rfb33, Rfb38 };
// Whether a session must be encrypted: Tls refuses every other one and speaks 3.7 or 3.8 from
// the start, whatever the protocol setting says.
enum class SecurityChoice { Any, Tls };
// Where ZRLE goes in the encoding list: first on connections to another machine (Auto), first
// on every connection (Always), or nowhere (Never).
enum class ZrleChoice { Auto, Always, Never };
// Where Tight goes in the encoding list, ahead of ZRLE: first on connections to another machine
// (Auto), first on every connection (Always), or nowhere (Never).
enum class TightChoice { Auto, Always, Never };
// The JPEG quality offered with Tight: Auto follows the throughput measured on the connection,
// Lossless offers none (so no JPEG comes), Fixed offers level (0 to 9).
struct QualityChoice {
    enum class Kind { Auto, Lossless, Fixed };
    Kind kind = Kind::Auto;
    int level = 0;
    bool operator==(const QualityChoice&) const = default;
};

// The most encodings the command line may ask for.
constexpr int rfbMaxEncodings = 10;

// The viewer's options (the command line's) and the program's settings, by value: a session
// never reads the settings store. The defaults are the options' values before parsing.
struct SessionConfig {
    std::string programName = "trevalo"; // the prefix of the diagnostics

    bool shareDesktop = true;
    std::string passwdFile; // -passwd: the password file; empty for none
    bool listenSpecified = false;
    int listenPort = 0;
    int flashPort = 0;

    std::vector<uint32_t> explicitEncodings; // in option order, at most rfbMaxEncodings
    bool addCopyRect = true;
    bool addRRE = true;
    bool addCoRRE = true;
    bool addHextile = true;
    int shmId = -1;

    std::string displayname;
    bool useBGR233 = false;
    bool forceOwnCmap = false;
    bool forcetruecolour = false;
    bool outlineSolid = false;
    bool debug = false;
    int requestedDepth = 0;
    int updateRequestPeriodms = 0;
    int delay = 0;
    int kbdDelay = 250;
    int kbdRate = 30;
    std::string pnmFifo;
    int pnmCacheSize = 8388608;

    ProtocolChoice protocolChoice = ProtocolChoice::Auto;
    SecurityChoice securityChoice = SecurityChoice::Any;
    ZrleChoice zrleChoice = ZrleChoice::Auto;
    TightChoice tightChoice = TightChoice::Auto;
    QualityChoice qualityChoice;

    // What the owner shows, which decides the pseudo-encodings offered: a new desktop size
    // (SessionDelegate::takeDesktopSize) and the pointer's shape (takeCursorShape).
    bool takesSizeChanges = false;
    bool takesCursorShapes = false;

    // Time-out of the connect and of every transfer until the set-up is done, so that a server
    // that accepts and then never speaks cannot hold the attempt for ever; and the time in which
    // the rest of a server message that has begun must come, so that a server silent in the
    // middle of one (its kernel still answering the keepalives) counts as gone.
    int setupTimeoutMs = 30000;

    // Whether a password that is neither in the -passwd file nor stored is asked on the
    // controlling terminal when there is one; false sends every such question to the
    // delegate, for an owner whose screen is where the user is.
    bool terminalPrompts = true;

    // The stored settings protocol, security, zrle, tight and quality (empty or null when there
    // is none). A value that is not understood is reported and the default kept; for security,
    // tls is kept, the safer one.
    void applyProtocolSetting(const char* value);
    void applySecuritySetting(const char* value);
    void applyZrleSetting(const char* value);
    void applyTightSetting(const char* value);
    void applyQualitySetting(const char* value);
};

// "auto", "3.3" or "3.8" (the protocol setting), "auto", "true" or "false" (zrle and tight),
// "auto", "lossless" or a level from "0" to "9" (quality) into *choice; false for anything else,
// leaving *choice alone.
bool parseProtocolChoice(const char* text, ProtocolChoice* choice);
bool parseZrleChoice(const char* text, ZrleChoice* choice);
bool parseTightChoice(const char* text, TightChoice* choice);
bool parseQualityChoice(const char* text, QualityChoice* choice);

// The server to connect to.
struct ConnectTarget {
    std::string hostname; // empty: nothing to connect to, the attempt fails at once
    int port = 0;
    std::string pszServer; // the server as the user named it: the store's key; may be empty
};

// The target a server name (host:display) points at; false, with the reason in problem, when
// it does not point anywhere.
bool targetForServerName(const std::string& name, ConnectTarget& target, std::string& problem);

// The command line, parsed.
struct ViewerArguments {
    SessionConfig config;
    ConnectTarget target;
    bool serverGiven = false; // a server argument came, usable or not
};

// Parses the options and the host:display argument. Usage errors print the usage text and end
// the process with status 1, as does a malformed display or port (with its own message). A
// missing or unusable server is named on standard error and leaves the target's host empty, so
// that connecting fails at once and the user may pick a stored server.
ViewerArguments processArgs(int argc, char** argv);

// ---- What a session asks its owner ----------------------------------------------------------

enum class CertificateAnswer { Refuse, TrustOnce, TrustAlways };

// The user name and password of a Plain login; wiped when it goes. Never logged.
struct PlainLogin {
    char user[passwordLookupBufferSize] = {};
    char password[passwordLookupBufferSize] = {};
    PlainLogin() = default;
    PlainLogin(const PlainLogin&) = delete;
    PlainLogin& operator=(const PlainLogin&) = delete;
    ~PlainLogin();
};

// Whether the session is being given up: stop() was called or a quit signal came. A question
// that waits on a terminal looks at it now and then.
class SessionStop {
public:
    explicit SessionStop(const std::atomic<bool>& stopped)
        : m_stopped(stopped)
    {
    }
    bool requested() const;

private:
    const std::atomic<bool>& m_stopped;
};

// Everything a session asks of its owner and tells it. Every call comes on the session's
// thread. server is the server as the user knows it (host:display, or the host).
class SessionDelegate {
public:
    virtual ~SessionDelegate() = default;

    // -- The store --
    // The clear password stored for the server (host:display) into password, a buffer of
    // passwordLookupBufferSize characters, zero-terminated: true. False, after printing the
    // lookup's not-found line, when none is stored (server is empty for none).
    virtual bool storedPassword(const std::string& server, char* password) = 0;
    // The stored Plain login: 2 when user name and password are stored, 1 when only the user
    // name is, 0 when neither is.
    virtual int storedLogin(const std::string& server, PlainLogin& login) = 0;
    // The certificate fingerprint trusted for the server, empty when none is.
    virtual std::string trustedFingerprint(const std::string& server) = 0;
    // Stores fingerprint as the one trusted for server; true when it was saved.
    virtual bool storeTrustedFingerprint(const std::string& server, const std::string& fingerprint)
        = 0;
    // Whether server once gave an encrypted session, and so never gets another kind again.
    virtual bool encryptionPinned(const std::string& server) = 0;
    // Remembers that server gave an encrypted session; true when it was saved.
    virtual bool pinEncryption(const std::string& server) = 0;

    // -- The questions: each may wait for the user, and gives up once stop.requested() --
    // A password that is neither in the -passwd file, nor stored, nor typed on a terminal
    // (SessionConfig::terminalPrompts): into buf (size bytes, zero-terminated); false when none
    // was given.
    virtual bool askPassword(
        const std::string& server, char* buf, size_t size, const SessionStop& stop)
        = 0;
    // What login lacks: the user name when it is empty (then the password), else the password
    // alone. False when the user gave none.
    virtual bool askLogin(const std::string& server, PlainLogin& login, const SessionStop& stop)
        = 0;
    // A certificate that does not check and has no fingerprint stored: fingerprint "SHA256:..."
    // and problem why it does not check.
    virtual CertificateAnswer askTrust(const std::string& server, const std::string& fingerprint,
        const std::string& problem, const SessionStop& stop)
        = 0;
    // A certificate whose fingerprint is not the one trusted for the server: trusted, the
    // fingerprint it had; fingerprint, the one it has now. TrustAlways replaces the stored one.
    virtual CertificateAnswer askChangedCertificate(const std::string& server,
        const std::string& trusted, const std::string& fingerprint, const SessionStop& stop)
        = 0;

    // -- The events --
    // The server changed the desktop's size to width x height, which may be anything a server
    // sends (zero, or past what can be shown). The owner gives video memory for the new size,
    // which the session then draws into, or nothing when it cannot show it (it says why) or the
    // session is being stopped; the session then ends. While this runs the session writes no
    // pixel, so the owner may let the old memory go. Only with takesSizeChanges.
    virtual std::optional<Framebuffer> takeDesktopSize(unsigned width, unsigned height) = 0;
    // A new pointer shape; it lives only for the call. Only with takesCursorShapes.
    virtual void takeCursorShape(const CursorShape& shape) = 0;
    // A FramebufferUpdate has been read and drawn (whatever its rectangle count): the parts of
    // the framebuffer it drew.
    virtual void updateDrawn(std::span<const DrawnRect> drawn) = 0;
    // One of the update loop's progress lines for standard output. By default they go through
    // stdio's buffer and are dropped, and counted, when standard output cannot take them at once.
    virtual void progressLine(const char* text);
};

// Asks on the controlling terminal, for an owner that has no screen of its own to ask on.
CertificateAnswer askTrustOnTerminal(const char* programName, const std::string& server,
    const std::string& fingerprint, const std::string& problem);
bool askLoginOnTerminal(PlainLogin& login);

// ---- The session ----------------------------------------------------------------------------

struct SessionState;

class RfbSession {
public:
    RfbSession(SessionConfig config, ConnectTarget target, SessionDelegate& delegate);
    // Stops whatever runs (the session's thread must have returned from connect and run).
    ~RfbSession();
    RfbSession(const RfbSession&) = delete;
    RfbSession& operator=(const RfbSession&) = delete;

    // Session's thread. Connects to the target and runs the RFB set-up, printing the progress
    // lines and diagnostics. A stop meanwhile (even inside connect or a question) ends it as
    // Cancelled, quietly.
    ConnectOutcome connect();
    // Session's thread, after a connect that succeeded: sends the pixel format, the encodings
    // and the first requests, then decodes the server's updates into target until stop(), a
    // quit signal, or the connection is lost (kCommLost, after "rfb msg" on standard error).
    int run(const Framebuffer& target);

    // Any thread: the orderly stop. A blocked connect, read or write returns at once, a waiting
    // question gives up, and no failure diagnostics follow; what waits in the outbox is dropped.
    void stop();
    // Any thread but the session's, once it has returned from connect or run: the session is
    // let go of. What waits in the outbox goes out first (for a moment at most), then the
    // connection closes as at stop.
    void close();
    bool stopRequested() const;

    // Any thread: client messages, written whole and in the order given. Before run() they wait
    // in the outbox and go out first.
    void SendKeyEvent(uint32_t key, bool down);
    void SendPointerEvent(int x, int y, int buttonMask);

    // Any thread, after connect succeeded: the framebuffer's size as the server set it last.
    unsigned getWidth() const;
    unsigned getHeight() const;
    const ConnectTarget& target() const;
    const SessionConfig& config() const;

private:
    ConnectOutcome connectOrThrow();

    std::unique_ptr<SessionState> m_state;
};

// ---- Quit signals ---------------------------------------------------------------------------

// The signals that end a program in order: a hang-up (the console or terminal went) ends it as
// a termination does.
inline constexpr int kQuitSignals[] = { SIGINT, SIGTERM, SIGQUIT, SIGHUP };

// The process's quit signals, which a handler can only flag: lock-free atomics at namespace
// scope, as a signal handler must reach them.
extern std::atomic<bool> quit_requested;
extern std::atomic<int> quit_signal;
// Sets quit_requested (and quit_signal to sig). Async-signal-safe.
void signal_quit(int sig);
// Installs signal_quit for the quit signals, and ignores SIGPIPE: a reader of standard output
// that went away must not end the program (writes then fail, and are dropped).
void deskfeed_catch_quit_signals();
