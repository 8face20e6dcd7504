#include "moving_window.h"

#include "shown_viewer.h"
#include "vnc_servers.h"

#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace {

using namespace std::chrono_literals;
constexpr std::chrono::milliseconds kWarmUp = 2s;
const char* const kViewers[] = { "trevalo window", "gvncviewer", "xtigervncviewer" };

// Moves the window named "mover" 8 pixels to the right every 20 ms, back to the left at the end.
const char* const kMoverScript = R"(
id=$(xdotool search --sync --name '^mover$' | head -1)
x=100
while :; do
    x=$(( x >= 1500 ? 100 : x + 8 ))
    xdotool windowmove "$id" "$x" 300
    sleep 0.02
done)";

// The test desktop's picture on the root window, and the small terminal moving over it.
struct MovingWindowDesktop {
    explicit MovingWindowDesktop(const std::string& logDir)
        : server(VncServerOptions { .screen = { 1920, 1080, 24 } }, logDir)
        , background(startTestDesktop(server.displayName()))
        , window(runOnDisplay(server.displayName(),
              { "xterm", "-T", "mover", "-fn", "fixed", "-geometry", "40x12+100+300" },
              logDir + "/xterm.log"))
        , mover(runOnDisplay(
              server.displayName(), { "sh", "-c", kMoverScript }, logDir + "/mover.log"))
    {
    }

    XvncServer server;
    std::unique_ptr<ChildProcess> background;
    std::unique_ptr<ChildProcess> window;
    std::unique_ptr<ChildProcess> mover;
};

void printMeasured(const Viewer& viewer, int port, double seconds, const std::filesystem::path& dir)
{
    ShownViewer shown(viewer, port, dir);
    const ShownFigures f = shown.measure(kWarmUp, seconds);
    std::printf(
        " %10.1f %12.1f %14.1f\n", f.framesPerSecond, f.viewerCpuPercent, f.displayCpuPercent);
}

} // namespace

void compareMovingWindow(double seconds, const ScratchDir& scratch)
{
    std::printf("A window moving on Xvnc at 1920 x 1080, on loopback, %.1f s per run: frames "
                "shown, and CPU in %% of one core\n\n",
        seconds);
    try {
        const std::string logDir = (scratch.path() / "moving").string();
        std::filesystem::create_directories(logDir);
        MovingWindowDesktop desktop(logDir);
        std::printf("%-17s %10s %12s %14s\n", "viewer", "frames/s", "viewer CPU", "X server CPU");
        int run = 0;
        for (const char* name : kViewers) {
            std::printf("%-17s", name);
            try {
                printMeasured(viewerNamed(name), desktop.server.port(), seconds,
                    scratch.path() / ("moving" + std::to_string(run++)));
            } catch (const std::exception& e) {
                std::printf(" (%s)\n", e.what());
            }
            if (!desktop.mover->running())
                throw std::runtime_error("the window stopped moving");
        }
    } catch (const std::exception& e) {
        std::printf("(not measured: %s)\n", e.what());
    }
}
