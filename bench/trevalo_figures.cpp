// trevalo-figures: measures the trevalo program in a real window under Xvfb and prints the
// figures; it asserts nothing. The time from start to the first picture on screen (against
// Xvnc showing the test desktop), from a remote key pressed on the X server to its KeyEvent
// at the RFB server (a fake one that timestamps what arrives), and the CPU a quiet session
// uses over ten seconds.
#include "child_process.h"
#include "fake_server.h"
#include "process_cpu.h"
#include "rfb_input_events.h"
#include "scratch_dir.h"
#include "vnc_servers.h"
#include "x_display.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <numeric>
#include <thread>
#include <unistd.h>
#include <vector>

// Last: Xlib defines macros (None, Bool) that clash with names in the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kStartRuns = 5;
constexpr int kKeyPresses = 20;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void printSpread(const char* what, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    std::printf("%-40s median %7.1f ms  min %7.1f  max %7.1f  (%zu runs)\n", what,
        ms[ms.size() / 2], ms.front(), ms.back(), ms.size());
}

// The television display and a connection to it for reading pixels and faking keys.
class Television {
public:
    explicit Television(const std::string& logDir)
        : m_display({ 1280, 720, 24 }, logDir)
        , m_x(XOpenDisplay(m_display.name().c_str()))
    {
    }
    ~Television() { XCloseDisplay(m_x); }

    const std::string name() const { return m_display.name(); }

    uint32_t pixel(int x, int y)
    {
        XImage* image = XGetImage(m_x, DefaultRootWindow(m_x), x, y, 1, 1, AllPlanes, ZPixmap);
        const uint32_t value = uint32_t(XGetPixel(image, 0, 0)) & 0xFFFFFF;
        XDestroyImage(image);
        return value;
    }

    void key(KeySym keysym, bool bDown)
    {
        XTestFakeKeyEvent(m_x, XKeysymToKeycode(m_x, keysym), bDown, 0);
        XFlush(m_x);
    }

private:
    XvfbDisplay m_display;
    Display* m_x;
};

std::unique_ptr<ChildProcess> startTrevalo(
    const Television& tv, const ScratchDir& scratch, const std::vector<std::string>& args)
{
    std::vector<std::string> argv = { TREVALO };
    argv.insert(argv.end(), args.begin(), args.end());
    return std::make_unique<ChildProcess>(SpawnOptions { .argv = argv,
        .env = { "DISPLAY=" + tv.name(), "XDG_CONFIG_HOME=" + scratch.path().string() },
        .stderrPath = scratch.file("trevalo.err") });
}

void stop(ChildProcess& trevalo)
{
    trevalo.sendSignal(SIGTERM);
    trevalo.waitForExit(10s);
}

// The even colour the picture starts with, 0x8888 in RGB565, however the display widens it.
bool isStartColour(uint32_t p)
{
    auto near = [](uint32_t v, uint32_t want) { return v + 2 >= want && v <= want + 2; };
    return near(p >> 16, 0x8C) && near((p >> 8) & 0xFF, 0x10) && near(p & 0xFF, 0x42);
}

// The picture has come when none of a few spread points shows black (no window, or the bars)
// or the start colour.
bool desktopShown(Television& tv)
{
    for (auto [x, y] : { std::pair { 300, 100 }, { 640, 200 }, { 1000, 300 }, { 400, 600 } }) {
        const uint32_t p = tv.pixel(x, y);
        if (p == 0 || isStartColour(p))
            return false;
    }
    return true;
}

void measureStartToPicture(Television& tv, const ScratchDir& scratch)
{
    XvncServer server(VncServerOptions { .screen = { 1024, 768, 24 } }, scratch.path().string());
    auto desktop = startTestDesktop(server.displayName());
    std::vector<double> ms;
    for (int run = 0; run < kStartRuns; ++run) {
        const auto start = Clock::now();
        auto trevalo = startTrevalo(tv, scratch, { server.target() });
        while (!desktopShown(tv) && millisecondsSince(start) < 20000)
            std::this_thread::sleep_for(1ms);
        ms.push_back(millisecondsSince(start));
        stop(*trevalo);
        while (tv.pixel(640, 200) != 0)
            std::this_thread::sleep_for(10ms);
    }
    printSpread("start to first picture on screen", ms);
}

size_t keyEventsReceived(const FakeServer& server)
{
    const auto events = apptest::decodeInputEvents(server.received());
    return size_t(std::count_if(events.begin(), events.end(), [](auto& e) { return e.bKey; }));
}

void measureKeyToWire(Television& tv, const ScratchDir& scratch)
{
    FakeServer server;
    server.serveSetup(1024, 768);
    // Under MythTV the Down arrow is a KeyEvent of its own.
    auto trevalo = startTrevalo(
        tv, scratch, { "-m", "MythTV", server.host() + ":" + std::to_string(server.port()) });
    while (!isStartColour(tv.pixel(640, 200)))
        std::this_thread::sleep_for(10ms);
    runToEndOnDisplay(tv.name(), { "xdotool", "mousemove", "640", "360" });
    std::vector<double> ms;
    for (int i = 0; i < kKeyPresses; ++i) {
        const size_t before = keyEventsReceived(server);
        const auto start = Clock::now();
        tv.key(XK_Down, true);
        while (keyEventsReceived(server) == before && millisecondsSince(start) < 5000)
            std::this_thread::yield();
        ms.push_back(millisecondsSince(start));
        tv.key(XK_Down, false);
        std::this_thread::sleep_for(100ms);
    }
    printSpread("remote key to KeyEvent at the server", ms);
    stop(*trevalo);
}

void measureQuietSession(Television& tv, const ScratchDir& scratch)
{
    XvncServer server(VncServerOptions { .screen = { 1024, 768, 24 } }, scratch.path().string());
    auto desktop = startTestDesktop(server.displayName());
    auto trevalo = startTrevalo(tv, scratch, { server.target() });
    while (!desktopShown(tv))
        std::this_thread::sleep_for(10ms);
    std::this_thread::sleep_for(2s);
    const double before = cpuSeconds(trevalo->pid());
    const auto start = Clock::now();
    std::this_thread::sleep_for(10s);
    const double used = cpuSeconds(trevalo->pid()) - before;
    std::printf("%-40s %.2f %% of one core (%.3f s CPU in %.1f s)\n", "CPU of a quiet session",
        100 * used * 1000 / millisecondsSince(start), used, millisecondsSince(start) / 1000);
    stop(*trevalo);
}

} // namespace

int main()
{
    setvbuf(stdout, nullptr, _IOLBF, 0);
    ScratchDir scratch;
    setenv("XDG_CONFIG_HOME", scratch.path().c_str(), 1);
    Television tv(scratch.path().string());
    measureStartToPicture(tv, scratch);
    measureKeyToWire(tv, scratch);
    measureQuietSession(tv, scratch);
    return 0;
}
