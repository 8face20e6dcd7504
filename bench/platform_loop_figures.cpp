// Prints what the run loop costs on the SDL backend under Xvfb: CPU time per second while
// nothing changes (with a quit flag watched, as the application does), and the time from a key
// event reaching the X server to the window's OnKeyDown. Then the same two with the evdev
// remote-input source running, its keys written into a FIFO of input_event records. A harness,
// not a test: it asserts nothing about speed.
#include "CascadeApp.h"
#include "CascadeBitmap.h"
#include "CascadeWindow.h"
#include "EvdevInputSource.h"
#include "SdlBackend.h"
#include "event_fifo.h"
#include "scratch_dir.h"
#include "x_display.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sys/resource.h>
#include <thread>
#include <vector>

// Last: Xlib defines macros (None, Bool) that clash with names in the headers above.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::atomic<int64_t> g_lastKeyNs { 0 };

class Screen : public CascadeWindow {
public:
    void OnPaint(CascadeBitmap& bitmap) override
    {
        bitmap.FillRect(GetRectAbsolute(), CascadeColor(0, 40, 80, 255));
    }
    bool OnKeyDown(unsigned long) override
    {
        g_lastKeyNs.store(Clock::now().time_since_epoch().count());
        return true;
    }
};

class FiguresApp : public CascadeApp {
public:
    Screen screen;
    void OnAppInit() override
    {
        screen.SetRectAbsolute({ 0, 0, 1280, 720 });
        screen.Materialize(kAppNormal);
        screen.SetFocus(false);
    }
};

double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void sendReturn(Display* x, Window window, bool bPress)
{
    XEvent event {};
    event.xkey.type = bPress ? KeyPress : KeyRelease;
    event.xkey.display = x;
    event.xkey.window = window;
    event.xkey.root = DefaultRootWindow(x);
    event.xkey.keycode = XKeysymToKeycode(x, XK_Return);
    event.xkey.same_screen = True;
    XSendEvent(x, window, True, bPress ? KeyPressMask : KeyReleaseMask, &event);
    XFlush(x);
}

void printIdleCpu(const char* what)
{
    std::this_thread::sleep_for(1s);
    const double cpuBefore = cpuSeconds();
    const auto idleStart = Clock::now();
    std::this_thread::sleep_for(5s);
    const double idleSeconds = std::chrono::duration<double>(Clock::now() - idleStart).count();
    const double cpuPerSecond = (cpuSeconds() - cpuBefore) / idleSeconds;
    std::printf("%s: %.2f ms of CPU per second (%.3f %% of one core)\n", what, cpuPerSecond * 1000,
        cpuPerSecond * 100);
}

// The time from each of 100 presses (press(true), then press(false) after it arrived) to the
// window's OnKeyDown.
void printKeyLatency(const char* what, const std::function<void(bool bPress)>& press)
{
    std::vector<double> latencies;
    for (int i = 0; i < 100; ++i) {
        g_lastKeyNs.store(0);
        const auto sent = Clock::now();
        press(true);
        while (g_lastKeyNs.load() == 0 && Clock::now() - sent < 2s)
            std::this_thread::yield();
        const int64_t received = g_lastKeyNs.load();
        if (received != 0)
            latencies.push_back(double(received - sent.time_since_epoch().count()) / 1e3);
        press(false);
        std::this_thread::sleep_for(20ms);
    }
    std::sort(latencies.begin(), latencies.end());
    if (!latencies.empty())
        std::printf("%s over %zu presses: median %.0f us, 95th %.0f us, max %.0f us\n", what,
            latencies.size(), latencies[latencies.size() / 2],
            latencies[latencies.size() * 95 / 100], latencies.back());
}

void measure(FiguresApp& app, SdlBackend& backend, const std::string& displayName,
    const std::string& fifoPath)
{
    printIdleCpu("idle run loop");
    Display* x = XOpenDisplay(displayName.c_str());
    const Window window = backend.GetX11Window();
    printKeyLatency("key event to OnKeyDown", [&](bool bPress) { sendReturn(x, window, bPress); });
    XCloseDisplay(x);

    EventFifo remote(fifoPath);
    {
        EvdevInputSource source(
            EvdevSourceOptions { .input = { .bAuto = false, .paths = { fifoPath } } },
            [&app](unsigned long code, bool bDown) { app.PostRemoteKey(code, bDown); });
        printIdleCpu("idle run loop with the evdev source");
        printKeyLatency("evdev KEY_OK in the FIFO to OnKeyDown",
            [&](bool bPress) { remote.key(KEY_OK, bPress ? 1 : 0); });
    }
    app.Terminate(0);
}

} // namespace

int main()
{
    ScratchDir scratch;
    XvfbDisplay display({ 1280, 720, 24 }, scratch.path().string());
    setenv("DISPLAY", display.name().c_str(), 1);
    setenv("XDG_CONFIG_HOME", scratch.path().c_str(), 1);
    FiguresApp app;
    std::atomic<bool> quit { false };
    app.WatchQuitFlag(&quit);
    SdlBackend backend;
    std::thread measurer;
    app.Post([&] {
        measurer = std::thread(
            measure, std::ref(app), std::ref(backend), display.name(), scratch.file("remote"));
    });
    const int code = app.RunOn(backend);
    measurer.join();
    return code;
}
