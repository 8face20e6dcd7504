// trevalo-snapshot: the headless viewer. Connects with the engine, lets it decode updates into a
// scaler-like buffer on a second thread, and writes the settled picture as a PNG file.
#include "VncPrefs.h"
#include "args.h"
#include "certificate_trust.h"
#include "connect_guard.h"
#include "deskfeed.h"
#include "desktopsize.h"
#include "fbgl.h"
#include "password_request.h"
#include "passwordprompt.h"
#include "png_writer.h"
#include "snapshot_options.h"
#include "update_watch.h"
#include "video_buffer.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace {

UpdateWatch updateWatch;
// The buffer the communication thread decodes into; the main thread reads it once that thread
// has been joined.
VideoBuffer* decodedVideo = nullptr;

void onUpdate()
{
    updateWatch.noteUpdate();
}

int fail(const std::string& message)
{
    std::fprintf(stderr, "trevalo-snapshot: %s\n", message.c_str());
    return 1;
}

// The fingerprint given with --fingerprint; empty when none was.
std::string givenFingerprint;

// There is no one to ask: only the given fingerprint is trusted, and only for this run.
CertificateAnswer trustGivenFingerprint(const char* server, const char* fingerprint, const char*)
{
    if (!givenFingerprint.empty() && givenFingerprint == fingerprint)
        return CertificateAnswer::TrustOnce;
    std::fprintf(stderr,
        "trevalo-snapshot: to trust the certificate of %s, give --fingerprint %s (after checking "
        "it on the server)\n",
        server, fingerprint);
    return CertificateAnswer::Refuse;
}

// The server changed the desktop's size: a buffer of the new size replaces the old one, on the
// communication thread, the only one that uses it meanwhile.
bool takeNewSize(unsigned width, unsigned height)
{
    if (std::string error = checkScalerSize(width, height); !error.empty()) {
        fail(error);
        return false;
    }
    *decodedVideo = allocateVideoBuffer(static_cast<int>(width), static_cast<int>(height));
    deskfeed_set_framebuffer(decodedVideo->pixels.data(), decodedVideo->pitch, width, height);
    return true;
}

// Runs the update loop until the picture has settled, then stops it the orderly way.
WatchResult watchUpdates(const SnapshotOptions& options, VideoBuffer& video,
    std::chrono::steady_clock::time_point deadline)
{
    global_framebuffer.v_xsize = video.pitch;
    deskfeed_set_update_hook(onUpdate);
    decodedVideo = &video;
    deskfeed_set_resize_hook(takeNewSize);
    std::atomic<bool> stop { false };
    std::thread comm([&] {
        handleVncComm(video.pixels.data(), &stop);
        updateWatch.noteLoopEnded();
    });
    WatchResult result = updateWatch.waitUntilSettled(
        options.updates, std::chrono::milliseconds(options.idleMs), deadline, quit_requested);
    deskfeed_stop(&stop);
    comm.join();
    return result;
}

// Turns how the watch ended into the exit status, writing the picture when there is one.
int finish(const WatchResult& result, const SnapshotOptions& options, const VideoBuffer& video)
{
    std::string progress
        = std::to_string(result.updates) + " of " + std::to_string(options.updates) + " updates";
    switch (result.end) {
    case WatchEnd::QuitRequested:
        return 128 + quit_signal;
    case WatchEnd::LoopEnded:
        if (result.updates < options.updates)
            return fail("the connection was lost after " + progress);
        break;
    case WatchEnd::TimedOut:
        if (result.updates == 0)
            return fail("no update from the server within " + std::to_string(options.timeoutSeconds)
                + " s");
        std::fprintf(
            stderr, "trevalo-snapshot: time-out after %s; writing what came\n", progress.c_str());
        break;
    case WatchEnd::Settled:
        break;
    }
    std::string error = writeRgb565Png(
        options.outPath, video.pixels.data(), video.pitch, video.width, video.height);
    if (!error.empty())
        return fail("cannot write " + options.outPath + ": " + error);
    std::printf("trevalo-snapshot: wrote %s (%d x %d pixels, %d update%s)\n",
        options.outPath.c_str(), video.width, video.height, result.updates,
        result.updates == 1 ? "" : "s");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    SnapshotOptions options;
    if (std::string error = takeSnapshotOptions(argc, argv, options); !error.empty())
        return fail(error + "\n" + snapshotUsage());
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);

    const VncPrefs prefs;
    applyProtocolSetting(prefs.getViewerSetting("protocol").GetCString());
    applySecuritySetting(prefs.getViewerSetting("security").GetCString());
    givenFingerprint = options.fingerprint;
    setCertificateQuestion(trustGivenFingerprint);
    applyZrleSetting(prefs.getViewerSetting("zrle").GetCString());
    applyTightSetting(prefs.getViewerSetting("tight").GetCString());
    applyQualitySetting(prefs.getViewerSetting("quality").GetCString());
    // Run with no terminal, as getpass does: the password from standard input.
    SetPasswordRequest([](const char*, char* buf, size_t size) {
        return readPasswordFromStandardInput("Password: ", buf, size, PasswordRequestGivenUp);
    });
    armConnectGuard(options.timeoutSeconds);
    int connected = connectToVncServer(argc, argv);
    releaseConnectGuard();
    if (connected != 0)
        return 1;

    if (std::string error = checkScalerSize(getWidth(), getHeight()); !error.empty())
        return fail(error);
    VideoBuffer video = allocateVideoBuffer(getWidth(), getHeight());
    return finish(watchUpdates(options, video, deadline), options, video);
}
