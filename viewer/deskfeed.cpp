#include "deskfeed.h"

#include "args.h"
#include "connect_outcome.h"
#include "fbgl.h"
#include "jpeg_quality.h"
#include "progress_lines.h"
#include "rfbproto.h"
#include "sockets.h"
#include "tight.h"
#include "zrle.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <poll.h>
#include <unistd.h>

deskfeed_framebuffer_t global_framebuffer;
rfbPixelFormat myFormat;
std::atomic<bool> quit_requested { false };
std::atomic<int> quit_signal { 0 };

namespace {

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

std::atomic<deskfeed_update_hook_t> updateHook { nullptr };

// How long each pass waits for the server before handling its next message.
constexpr timespec readinessWait { 0, 50 * 1000 };

// The set-up's progress lines show at once, so that they keep their order with the diagnostics
// on standard error, also those without a line end.
void progress(const char* text)
{
    fputs(text, stdout);
    fflush(stdout);
}

// An attempt given up on purpose (cancelled, or a quit signal) ends quietly.
bool attemptGivenUp()
{
    return quit_requested.load() || ConnectionAborted();
}

bool stopRequested(const std::atomic<bool>* pbStop)
{
    return pbStop->load() || quit_requested.load();
}

// Bytes already read ahead need no wait.
void waitUntilReadable(int sock)
{
    if (BufferedBytes(sock) > 0) {
        return;
    }
    pollfd readable { sock, POLLIN, 0 };
    ppoll(&readable, 1, &readinessWait, nullptr);
}

// True while the request for the next update has gone out already, during the update before it,
// so that the server prepares it while that one is decoded. At most one request is ahead.
// Communication thread only.
bool requestedAhead = false;

// When the update being read began, and the bytes read before it: its throughput is measured
// from its header on, so the server's time to prepare it does not count. Communication thread.
struct UpdateStart {
    std::chrono::steady_clock::time_point time;
    uint64_t bytesRead;
};
UpdateStart updateStart;

void requestNextUpdateAhead()
{
    updateStart = { std::chrono::steady_clock::now(), BytesRead(rfbsock) };
    SendIncrementalFramebufferUpdateRequest();
    requestedAhead = true;
}

// The request each pass makes, unless it went out ahead.
void requestNextUpdate()
{
    if (!requestedAhead) {
        SendIncrementalFramebufferUpdateRequest();
    }
    requestedAhead = false;
}

// The JPEG quality hears how long each update took; when it changes its level, the encoding list
// goes out again, and the server uses the new one from its next update on.
void measureUpdate(JpegQuality& quality)
{
    const uint64_t bytes = BytesRead(rfbsock) - updateStart.bytesRead;
    if (quality.noteUpdate(bytes, std::chrono::steady_clock::now() - updateStart.time)) {
        SendEncodings(quality.level());
    }
}

// Handles one server message; the hook hears of every FramebufferUpdate that was drawn.
bool handleServerMessage(JpegQuality& quality)
{
    if (!HandleRFBServerMessage()) {
        return false;
    }
    if (lastServerMessageType != rfbFramebufferUpdate) {
        return true;
    }
    measureUpdate(quality);
    if (deskfeed_update_hook_t hook = updateHook.load()) {
        hook();
    }
    return true;
}

// One incremental request and one server message per pass, until a stop or a failure.
int updateLoop(std::atomic<bool>* pbStop, JpegQuality& quality)
{
    requestedAhead = false;
    for (;;) {
        putProgressLine("In VNC handler loop\n");
        requestNextUpdate();
        waitUntilReadable(rfbsock);
        putProgressLine("Calling HandleRFBServerMessage...  ");
        if (!handleServerMessage(quality)) {
            // A message cut short by a requested stop is the stop itself, not a failure.
            if (stopRequested(pbStop)) {
                return kCommStopped;
            }
            // The connection is gone or the stream is out of step with message boundaries.
            cleanup_and_exit("rfb msg", 1);
            return kCommLost;
        }
        putProgressLine("HandleRFBServerMessage returned.\n");
        if (stopRequested(pbStop)) {
            return kCommStopped;
        }
    }
}

} // namespace

int connectToVncServer(int argc, char** argv)
{
    processArgs(argc, argv);
    return connectToVncServerRaw();
}

int connectToVncServerRaw()
{
    // processArgs has said why there is no server to connect to.
    if (hostname[0] == '\0') {
        return 1;
    }
    printf("Connecting to server %s...  ", hostname);
    fflush(stdout);
    if (!ConnectToRFBServer(hostname, port)) {
        progress(attemptGivenUp() ? "\n" : "Couldn't connect\n");
        return 1;
    }
    printf("Connected to server %s.\n", hostname);
    progress("Initializing connection...  ");
    if (!InitialiseRFBConnection(pszServer, rfbsock)) {
        progress(attemptGivenUp() ? "\n" : "Couldn't initialize\n");
        // Nothing uses the socket of a failed attempt again.
        deskfeed_close();
        return 2;
    }
    progress("Initialized connection.\n");
    return 0;
}

void deskfeed_arm()
{
    AllowConnection();
}

ConnectOutcome deskfeed_connect()
{
    beginConnectOutcome();
    const int result = connectToVncServerRaw();
    if (attemptGivenUp()) {
        deskfeed_close();
        return { ConnectFailure::Cancelled, {} };
    }
    ConnectOutcome outcome = currentConnectOutcome();
    if (result != 0 && outcome.failure == ConnectFailure::None)
        outcome = { ConnectFailure::NotVnc, "The set-up failed." };
    return outcome;
}

void deskfeed_cancel(std::atomic<bool>* pbStop)
{
    pbStop->store(true);
    AbortConnection();
}

void deskfeed_close()
{
    CloseConnection(rfbsock);
    rfbsock = -1;
}

int handleVncComm(void* pVideoRam, std::atomic<bool>* pbStop)
{
    if (!pVideoRam) {
        progress("deskfeed: pVideoRam is NULL!");
        return kCommNoVideoBuffer;
    }
    deskfeed_init(pVideoRam);
    const bool sameMachine = SameMachine(rfbsock);
    JpegQuality quality(qualityChoice, sameMachine, OffersTight(sameMachine));
    // A stop that comes before the first requests have gone out is no failure either.
    if (!SetFormatAndEncodings(quality.level()) && !stopRequested(pbStop)) {
        cleanup_and_exit("encodings", 1);
    }
    if (!SendFramebufferUpdateRequest(0, 0, si.framebufferWidth, si.framebufferHeight, false)
        && !stopRequested(pbStop)) {
        cleanup_and_exit("update request", 1);
    }
    // The request for the next update goes out as soon as an update's header has been read, and
    // what the loop said so far shows whenever it waits for the server.
    updateHeaderHook.store(requestNextUpdateAhead);
    readWaitHook.store(showProgressLines);
    const int result = updateLoop(pbStop, quality);
    readWaitHook.store(nullptr);
    updateHeaderHook.store(nullptr);
    endProgressLines();
    return result;
}

void deskfeed_stop(std::atomic<bool>* pbStop)
{
    pbStop->store(true);
    ShutdownConnection(rfbsock);
}

void deskfeed_catch_quit_signals()
{
    struct sigaction action { };
    action.sa_handler = signal_quit;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : { SIGINT, SIGTERM, SIGQUIT }) {
        sigaction(sig, &action, nullptr);
    }
}

void deskfeed_set_update_hook(deskfeed_update_hook_t hook)
{
    updateHook.store(hook);
}

unsigned getWidth()
{
    return si.framebufferWidth;
}

unsigned getHeight()
{
    return si.framebufferHeight;
}

void deskfeed_init(void* pVideoRam)
{
    global_framebuffer.v_buf = static_cast<Pixel*>(pVideoRam);
    // The clip bounds never reach past a row of the buffer the window set up.
    global_framebuffer.v_width = std::min<int>(si.framebufferWidth, global_framebuffer.v_xsize);
    global_framebuffer.v_height = si.framebufferHeight;
    // Each connection starts its own ZRLE and Tight streams.
    ResetZRLEStream();
    ResetTightDecoder();
    deskfeed_catch_quit_signals();
    get_fbinfo();
}

void get_fbinfo()
{
    myFormat = {};
    myFormat.bitsPerPixel = 16;
    myFormat.depth = 16;
    myFormat.bigEndian = 0;
    myFormat.trueColour = 1;
    myFormat.redMax = 31;
    myFormat.greenMax = 63;
    myFormat.blueMax = 31;
    myFormat.redShift = 11;
    myFormat.greenShift = 5;
    myFormat.blueShift = 0;
}

void cleanup_and_exit(const char* msg, int)
{
    if (msg) {
        fprintf(stderr, "%s\n", msg);
    }
}

void signal_quit(int sig)
{
    quit_signal.store(sig);
    quit_requested.store(true);
    ShutdownCurrentConnection();
}
