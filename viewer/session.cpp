// The session's two steps, connect and run (the update loop), and its front door.
#include "session.h"

#include "desktopsize.h"
#include "output_streams.h"
#include "progress_lines.h"
#include "rfbproto.h"
#include "session_state.h"
#include "sockets.h"
#include "tls_session.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <new>
#include <string>

namespace {

// How long each pass waits for the server before handling its next message.
constexpr timespec readinessWait { 0, 50 * 1000 };

// The set-up's progress lines go out at once, so that they keep their order with the diagnostics
// on standard error, also those without a line end.
void progress(const char* text)
{
    printOutput("%s", text);
}

// The 16-bit 5-6-5 format of the video surface, in the host's byte order, so that pixels are
// stored as they come.
void get_fbinfo(rfbPixelFormat& myFormat)
{
    myFormat = {};
    myFormat.bitsPerPixel = 16;
    myFormat.depth = 16;
    myFormat.bigEndian = hostIsLittleEndian() ? 0 : 1;
    myFormat.trueColour = 1;
    myFormat.redMax = 31;
    myFormat.greenMax = 63;
    myFormat.blueMax = 31;
    myFormat.redShift = 11;
    myFormat.greenShift = 5;
    myFormat.blueShift = 0;
}

// What a step that threw ran short of.
std::string outOfResources(const std::exception& error)
{
    if (dynamic_cast<const std::bad_alloc*>(&error))
        return "out of memory";
    return std::string("out of resources: ") + error.what();
}

void cleanup_and_exit(const char* msg, int)
{
    if (msg)
        printError("%s\n", msg);
}

// 0 ready, 1 connecting failed (at once, saying nothing, when there is no host), 2 the set-up
// failed; result is how.
int connectToVncServerRaw(SessionState& s, SetupResult& result)
{
    const ConnectTarget& target = s.target;
    // The option parser has said why there is no server to connect to.
    if (target.hostname.empty()) {
        result = SetupResult::transferFailed();
        return 1;
    }
    printOutput("Connecting to server %s...  ", target.hostname.c_str());
    result = ConnectToRFBServer(s, target.hostname.c_str(), target.port);
    if (!result) {
        progress(s.stopRequested() ? "\n" : "Couldn't connect\n");
        return 1;
    }
    printOutput("Connected to server %s.\n", target.hostname.c_str());
    progress("Initializing connection...  ");
    result = InitialiseRFBConnection(s);
    if (!result) {
        progress(s.stopRequested() ? "\n" : "Couldn't initialize\n");
        // Nothing uses the socket of a failed attempt again.
        s.stream.close();
        s.rfbsock = -1;
        return 2;
    }
    progress("Initialized connection.\n");
    return 0;
}

// The JPEG quality hears how long each update took; when it changes its level, the encoding list
// goes out again, and the server uses the new one from its next update on.
void measureUpdate(SessionState& s)
{
    const uint64_t bytes = s.stream.BytesRead() - s.updateStart.bytesRead;
    if (s.jpegQuality.noteUpdate(bytes, std::chrono::steady_clock::now() - s.updateStart.time))
        SendEncodings(s);
}

// Handles one server message; the delegate hears of every FramebufferUpdate that was drawn.
bool handleServerMessage(SessionState& s)
{
    const bool handled = HandleRFBServerMessage(s);
    s.stream.endMessage();
    if (!handled)
        return false;
    if (s.lastServerMessageType == rfbFramebufferUpdate) {
        measureUpdate(s);
        s.delegate.updateDrawn(s.drawn);
    }
    return true;
}

// The request each pass makes, unless it went out ahead.
void requestNextUpdate(SessionState& s)
{
    if (!s.requestedAhead)
        SendIncrementalFramebufferUpdateRequest(s);
    s.requestedAhead = false;
}

// One incremental request and one server message per pass, until a stop or a failure.
int updateLoop(SessionState& s)
{
    s.requestedAhead = false;
    for (;;) {
        s.delegate.progressLine("In VNC handler loop\n");
        requestNextUpdate(s);
        s.stream.waitUntilReadable(readinessWait);
        s.delegate.progressLine("Calling HandleRFBServerMessage...  ");
        if (!handleServerMessage(s)) {
            // A message cut short by a requested stop is the stop itself, not a failure.
            if (s.stopRequested())
                return kCommStopped;
            // The connection is gone or the stream is out of step with message boundaries.
            cleanup_and_exit("rfb msg", 1);
            return kCommLost;
        }
        s.delegate.progressLine("HandleRFBServerMessage returned.\n");
        if (s.stopRequested())
            return kCommStopped;
    }
}

// The whole of the communication thread's work over the video memory in target.
int handleVncComm(SessionState& s, const Framebuffer& target)
{
    if (!target.v_buf) {
        progress("deskfeed: pVideoRam is NULL!");
        return kCommNoVideoBuffer;
    }
    // deskfeed_init: the framebuffer, and the format asked for.
    AttachFramebuffer(s, target, s.si.framebufferWidth, s.si.framebufferHeight);
    get_fbinfo(s.myFormat);
    const bool sameMachine = SameMachine(s.rfbsock);
    s.jpegQuality
        = JpegQuality(s.options.qualityChoice, sameMachine, OffersTight(s.options, sameMachine));
    // A stop that comes before the first requests have gone out is no failure either.
    if (!SetFormatAndEncodings(s) && !s.stopRequested())
        cleanup_and_exit("encodings", 1);
    if (!SendFramebufferUpdateRequest(s, 0, 0, s.si.framebufferWidth, s.si.framebufferHeight, false)
        && !s.stopRequested())
        cleanup_and_exit("update request", 1);
    // The request for the next update goes out as soon as an update's header has been read, and
    // what the loop said so far shows whenever it waits for the server.
    s.requestAtUpdateHeader = true;
    s.stream.setWaitHook(showProgressLines);
    const int result = updateLoop(s);
    s.stream.setWaitHook({});
    s.requestAtUpdateHeader = false;
    endProgressLines();
    return result;
}

} // namespace

// ---- SessionState -----------------------------------------------------------------------------

SessionState::SessionState(
    SessionConfig config, ConnectTarget connectTarget, SessionDelegate& owner)
    : options(std::move(config))
    , target(std::move(connectTarget))
    , delegate(owner)
    , report(options.programName)
    , stream(report)
    , outbox(stream)
{
}

SessionState::~SessionState()
{
    // The writer may still be in a write through the TLS layer: it ends first.
    outbox.stop();
    outbox.join();
    EndSecuredSession(*this);
    stream.close();
}

std::string SessionState::messageName() const
{
    return target.pszServer.empty() ? "The VNC server" : target.pszServer;
}

std::string SessionState::askedName() const
{
    return target.pszServer.empty() ? target.hostname : target.pszServer;
}

void SessionState::publishSize()
{
    publishedSize = uint32_t { si.framebufferWidth } << 16 | si.framebufferHeight;
}

bool SessionStop::requested() const
{
    return m_stopped.load() || quit_requested.load();
}

void SessionDelegate::progressLine(const char* text)
{
    putProgressLine(text);
}

// ---- RfbSession -------------------------------------------------------------------------------

RfbSession::RfbSession(SessionConfig config, ConnectTarget target, SessionDelegate& delegate)
    : m_state(std::make_unique<SessionState>(std::move(config), std::move(target), delegate))
{
}

RfbSession::~RfbSession()
{
    stop();
}

ConnectOutcome RfbSession::connect()
{
    // Resources running out (memory, a thread) are the exceptions a step can meet; none leaves
    // the engine.
    try {
        return connectOrThrow();
    } catch (const std::exception& error) {
        m_state->report.say("%s\n", outOfResources(error).c_str());
        m_state->outbox.stop();
        m_state->stream.close();
        m_state->rfbsock = -1;
        return { ConnectFailure::NotVnc, outOfResources(error) + "." };
    }
}

ConnectOutcome RfbSession::connectOrThrow()
{
    SessionState& s = *m_state;
    SetupResult result = SetupResult::done();
    const int status = connectToVncServerRaw(s, result);
    if (s.stopRequested()) {
        s.stream.close();
        s.rfbsock = -1;
        return { ConnectFailure::Cancelled, {} };
    }
    if (status == 0) {
        s.outbox.start();
        return {};
    }
    // A transfer that failed during the set-up: the server went away.
    return result.outcome(ConnectFailure::NotVnc,
        status == 1 ? "The set-up failed." : "It closed the connection during the set-up.");
}

int RfbSession::run(const Framebuffer& target)
{
    try {
        return handleVncComm(*m_state, target);
    } catch (const std::exception& error) {
        m_state->report.say("%s\n", outOfResources(error).c_str());
        return kCommLost;
    }
}

void RfbSession::close()
{
    // A remote's presses are a few bytes each: a server that reads takes them at once.
    constexpr std::chrono::milliseconds kLastWrites { 500 };
    m_state->outbox.drain(kLastWrites);
    stop();
}

void RfbSession::stop()
{
    m_state->stopFlag = true;
    m_state->stream.abort();
    m_state->outbox.stop();
}

bool RfbSession::stopRequested() const
{
    return m_state->stopRequested();
}

void RfbSession::SendKeyEvent(uint32_t key, bool down)
{
    ::SendKeyEvent(*m_state, key, down);
}

void RfbSession::SendPointerEvent(int x, int y, int buttonMask)
{
    ::SendPointerEvent(*m_state, x, y, buttonMask);
}

unsigned RfbSession::getWidth() const
{
    return m_state->publishedSize.load() >> 16;
}

unsigned RfbSession::getHeight() const
{
    return m_state->publishedSize.load() & 0xFFFF;
}

const ConnectTarget& RfbSession::target() const
{
    return m_state->target;
}

const SessionConfig& RfbSession::config() const
{
    return m_state->options;
}
