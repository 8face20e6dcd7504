#include "key_to_picture.h"

#include "shown_viewer.h"
#include "vnc_servers.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

// Last: Xlib defines macros (None, Bool) that clash with names in the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kPresses = 20;
constexpr auto kQuiet = 300ms; // no frame for this long: the last change is on screen
constexpr auto kAnswerTimeout = 2s;
const char* const kViewers[] = { "trevalo window", "gvncviewer", "xtigervncviewer" };

// Xvnc with a terminal over the whole screen (so that it has the keyboard wherever the pointer
// is) whose tty echoes what is typed: Page Down shows up as "^[[6~". Every viewer maps Page Down
// to itself, the trevalo window under either keymap.
struct EchoingDesktop {
    explicit EchoingDesktop(const std::string& logDir)
        : server(VncServerOptions { .screen = { 1920, 1080, 24 } }, logDir)
        , terminal(runOnDisplay(server.displayName(),
              { "xterm", "-fn", "fixed", "-geometry", "320x83+0+0", "-e", "cat" },
              logDir + "/xterm.log"))
    {
    }

    XvncServer server;
    std::unique_ptr<ChildProcess> terminal;
};

void waitForQuiet(const ShownViewer& shown)
{
    uint64_t frames = shown.frames().frames();
    auto since = Clock::now();
    while (Clock::now() - since < kQuiet) {
        std::this_thread::sleep_for(10ms);
        if (const uint64_t now = shown.frames().frames(); now != frames) {
            frames = now;
            since = Clock::now();
        }
    }
}

// Gives the keyboard to the top-level window under the pointer, as a window manager would on a
// click: some viewers take keys only while they have the focus.
void focusWindowUnderPointer(Display* x)
{
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned mask = 0;
    XQueryPointer(x, DefaultRootWindow(x), &root, &child, &rootX, &rootY, &winX, &winY, &mask);
    if (child != 0)
        XSetInputFocus(x, child, RevertToPointerRoot, CurrentTime);
    XSync(x, False);
}

// The milliseconds from the press to the first frame after it; none when no frame came.
std::optional<double> pressAndWait(ShownViewer& shown, Display* x, KeyCode key)
{
    waitForQuiet(shown);
    const uint64_t before = shown.frames().frames();
    const auto pressed = Clock::now();
    XTestFakeKeyEvent(x, key, True, 0);
    XFlush(x);
    while (shown.frames().frames() == before && Clock::now() - pressed < kAnswerTimeout)
        std::this_thread::yield();
    XTestFakeKeyEvent(x, key, False, 0);
    XFlush(x);
    if (shown.frames().frames() == before)
        return std::nullopt;
    return std::chrono::duration<double, std::milli>(shown.frames().lastFrameStart() - pressed)
        .count();
}

std::vector<double> measure(const Viewer& viewer, int port, const std::filesystem::path& dir)
{
    ShownViewer shown(viewer, port, dir);
    // Keys go to the window under the pointer: there is no window manager to give the focus.
    movePointer(shown.displayName(), 640, 360);
    Display* x = XOpenDisplay(shown.displayName().c_str());
    if (x == nullptr)
        throw std::runtime_error("cannot open the viewer's display");
    focusWindowUnderPointer(x);
    const KeyCode key = XKeysymToKeycode(x, XK_Next);
    std::vector<double> ms;
    for (int i = 0; i < kPresses; ++i)
        if (const auto taken = pressAndWait(shown, x, key))
            ms.push_back(*taken);
    XCloseDisplay(x);
    if (!shown.running().running())
        throw std::runtime_error("ended during the run");
    return ms;
}

} // namespace

void compareKeyToPicture(const ScratchDir& scratch)
{
    std::printf("Key to picture: Page Down pressed on the viewer's display until its window "
                "shows the terminal's echo, Xvnc at 1920 x 1080 on loopback, %d presses\n\n",
        kPresses);
    try {
        const std::string logDir = (scratch.path() / "echo").string();
        std::filesystem::create_directories(logDir);
        EchoingDesktop desktop(logDir);
        std::printf("%-17s %10s %10s %10s %8s\n", "viewer", "median ms", "min", "max", "shown");
        int run = 0;
        for (const char* name : kViewers) {
            std::printf("%-17s", name);
            try {
                std::vector<double> ms = measure(viewerNamed(name), desktop.server.port(),
                    scratch.path() / ("keys" + std::to_string(run++)));
                if (ms.empty())
                    throw std::runtime_error("no press was shown");
                std::sort(ms.begin(), ms.end());
                std::printf(" %10.1f %10.1f %10.1f %5zu/%d\n", ms[ms.size() / 2], ms.front(),
                    ms.back(), ms.size(), kPresses);
            } catch (const std::exception& e) {
                std::printf(" (%s)\n", e.what());
            }
        }
    } catch (const std::exception& e) {
        std::printf("(not measured: %s)\n", e.what());
    }
}
