// trevalo-snapshot: the headless viewer. Connects with the engine, lets it decode updates into a
// scaler-like buffer on a second thread, and writes the settled picture as a PNG file.
#include "VncPrefs.h"
#include "connect_guard.h"
#include "png_writer.h"
#include "snapshot_delegate.h"
#include "snapshot_options.h"
#include "update_watch.h"
#include "video_buffer.h"

#include <chrono>
#include <cstdio>
#include <new>
#include <string>
#include <system_error>
#include <thread>

namespace {

int fail(const std::string& message)
{
    std::fprintf(stderr, "trevalo-snapshot: %s\n", message.c_str());
    return 1;
}

// Runs the update loop until the picture has settled, then stops it the orderly way.
WatchResult watchUpdates(RfbSession& session, UpdateWatch& watch, const SnapshotOptions& options,
    VideoBuffer& video, std::chrono::steady_clock::time_point deadline)
{
    std::thread comm;
    try {
        comm = std::thread([&] {
            session.run(framebufferOf(video));
            watch.noteLoopEnded();
        });
    } catch (const std::system_error& error) {
        fail(std::string("cannot start the update loop: ") + error.what());
        return { WatchEnd::LoopEnded, 0 };
    }
    WatchResult result = watch.waitUntilSettled(
        options.updates, std::chrono::milliseconds(options.idleMs), deadline, quit_requested);
    session.stop();
    comm.join();
    return result;
}

// Turns how the watch ended into the exit status, writing the picture when there is one.
int finish(const WatchResult& result, const SnapshotOptions& options, const VideoBuffer& video,
    const SnapshotDelegate& delegate)
{
    // A size change the memory could not take ended the loop: that, not the connection, failed.
    if (!delegate.outOfMemory().empty())
        return 1;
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

    deskfeed_catch_quit_signals();
    ViewerArguments arguments = processArgs(argc, argv);
    const VncPrefs prefs;
    arguments.config.applyProtocolSetting(prefs.getViewerSetting("protocol").GetCString());
    arguments.config.applySecuritySetting(prefs.getViewerSetting("security").GetCString());
    arguments.config.applyZrleSetting(prefs.getViewerSetting("zrle").GetCString());
    arguments.config.applyTightSetting(prefs.getViewerSetting("tight").GetCString());
    arguments.config.applyQualitySetting(prefs.getViewerSetting("quality").GetCString());
    // It draws no pointer, so it takes no pointer shapes.
    arguments.config.takesSizeChanges = true;

    VideoBuffer video;
    UpdateWatch watch;
    SnapshotDelegate delegate(options.fingerprint, video, watch);
    RfbSession session(arguments.config, arguments.target, delegate);
    armConnectGuard(options.timeoutSeconds);
    const bool connected = session.connect().failure == ConnectFailure::None;
    releaseConnectGuard();
    if (!connected)
        return 1;

    if (std::string error = checkScalerSize(session.getWidth(), session.getHeight());
        !error.empty())
        return fail(error);
    try {
        video = allocateVideoBuffer(int(session.getWidth()), int(session.getHeight()));
    } catch (const std::bad_alloc&) {
        return fail(outOfMemory(int(session.getWidth()), int(session.getHeight())));
    }
    return finish(watchUpdates(session, watch, options, video, deadline), options, video, delegate);
}
