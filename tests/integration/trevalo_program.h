// The trevalo program end to end, for the tests that drive it: its real window on an Xvfb
// display of its own stands for the television, TigerVNC's Xvnc serves the remote desktop, and
// remote keys are real key events sent to the window with xdotool. Every test starts its own
// displays; their numbers come from the X servers, and the VNC port follows from the display.
// Header-only; one fixture per test.
#pragma once

#include "CascadeBitmap.h"
#include "child_process.h"
#include "scratch_dir.h"
#include "trevalo_app_harness.h"
#include "vnc_servers.h"
#include "x_display.h"
#include "xwd_capture.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace trevalotest {

using namespace std::chrono_literals;

constexpr ScreenGeometry kTelevision { 1280, 720, 24 };

inline uint8_t channel(uint32_t pixel, uint32_t mask)
{
    return uint8_t((pixel & mask) >> __builtin_ctz(mask));
}

// A screenshot as a picture of the framework's colours, opaque.
inline CascadeBitmap toBitmap(const XwdImage& image)
{
    CascadeBitmap bitmap(CascadeDims(image.width, image.height));
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        const uint32_t p = image.pixels[i];
        bitmap.GetPixels()[i] = CascadeColor(
            channel(p, image.redMask), channel(p, image.greenMask), channel(p, image.blueMask), 255)
                                    .rgba;
    }
    return bitmap;
}

// Pictures go to TREVALO_TEST_PICTURES when it names a folder, so that a developer can look.
inline void keepPicture(const CascadeBitmap& picture, const std::string& name)
{
    if (const char* folder = std::getenv("TREVALO_TEST_PICTURES"))
        picture.SavePng(std::string(folder) + "/" + name + ".png");
}

class TrevaloProgram : public testing::Test {
protected:
    void SetUp() override
    {
        tv = std::make_unique<XvfbDisplay>(tvGeometry, scratch.path().string());
        setenv("XDG_CONFIG_HOME", scratch.path().c_str(), 1);
    }
    void TearDown() override
    {
        if (trevalo && trevalo->running())
            trevalo->sendSignal(SIGKILL);
    }

    void startServer(ScreenGeometry screen = { 1024, 768, 24 })
    {
        server = std::make_unique<XvncServer>(
            VncServerOptions { .screen = screen }, scratch.path().string());
    }

    void storeServers(const std::vector<std::string>& names)
    {
        for (const std::string& name : names) {
            ChildProcess add(SpawnOptions { .argv = { TREVALO_SERVERS, "add", name },
                .env = { "XDG_CONFIG_HOME=" + scratch.path().string() } });
            ASSERT_EQ(add.waitForExit(10s), 0) << add.output();
        }
    }

    // Starts the program on the television display and waits for its window; with
    // bNoTerminal in a session of its own, as a launcher or a service starts it.
    void startTrevalo(const std::vector<std::string>& args, bool bNoTerminal = false)
    {
        std::vector<std::string> argv = { TREVALO };
        argv.insert(argv.end(), args.begin(), args.end());
        trevalo = std::make_unique<ChildProcess>(SpawnOptions { .argv = argv,
            .env = { "DISPLAY=" + tv->name(), "XDG_CONFIG_HOME=" + scratch.path().string() },
            .stderrPath = scratch.file("trevalo.err"),
            .newSession = bNoTerminal });
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (!windowShown()) {
            ASSERT_TRUE(trevalo->running()) << "trevalo ended: " << stderrText();
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no trevalo window";
            std::this_thread::sleep_for(50ms);
        }
        // Keys go to the window under the pointer.
        movePointer(tv->name(), tvGeometry.width / 2, tvGeometry.height / 2);
    }

    // Starts the program on the server's desktop and returns once that is shown: until then
    // keys go to the notice of the connection, which takes only Back. The line comes on the
    // run loop just before the window takes the focus, so a key sent after it finds it there.
    void startTrevaloOnDesktop()
    {
        startTrevalo({ server->target() });
        ASSERT_TRUE(trevalo->waitForOutput("Setup video scaler OK", 20s)) << stderrText();
    }

    // An xterm on the server running script, over the desktop's centre, where the viewer puts
    // the pointer: with no window manager the keyboard focus follows the pointer. Returns once
    // the shell runs and the window is shown.
    std::unique_ptr<ChildProcess> startTerminal(const std::string& script)
    {
        const std::string ready = scratch.file("terminal.ready");
        auto terminal = runOnDisplay(server->displayName(),
            { "xterm", "-geometry", "80x24+200+200", "-e", "sh", "-c",
                "echo ready > " + ready + "; " + script });
        for (int i = 0; i < 200 && !std::filesystem::exists(ready); ++i)
            std::this_thread::sleep_for(50ms);
        runToEndOnDisplay(server->displayName(),
            { "xdotool", "search", "--sync", "--onlyvisible", "--class", "xterm" });
        return terminal;
    }

    bool windowShown()
    {
        auto search = runOnDisplay(tv->name(), { "xdotool", "search", "--name", "^Trevalo$" });
        return search->waitForExit(10s) == 0 && !search->output().empty();
    }

    // Remote keys, as the keyboard keys that stand for them.
    void press(const std::vector<std::string>& keys)
    {
        std::vector<std::string> argv = { "xdotool", "key", "--delay", "60" };
        argv.insert(argv.end(), keys.begin(), keys.end());
        runToEndOnDisplay(tv->name(), argv);
    }

    CascadeBitmap screen() { return toBitmap(captureDisplay(tv->name())); }

    // The screen once pred holds for it, or the last one after a generous wait.
    template<typename Pred>
    CascadeBitmap screenWhen(Pred pred)
    {
        const auto deadline = std::chrono::steady_clock::now() + 15s;
        CascadeBitmap shot = screen();
        while (!pred(shot) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(50ms);
            shot = screen();
        }
        return shot;
    }

    // The program's status after Escape.
    std::optional<int> exitWithEscape()
    {
        press({ "Escape" });
        return trevalo->waitForExit(10s);
    }

    std::string stderrText()
    {
        std::ifstream in(scratch.file("trevalo.err"));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The server's pointer position.
    CascadePoint serverPointer()
    {
        auto where = runOnDisplay(server->displayName(), { "xdotool", "getmouselocation" });
        EXPECT_EQ(where->waitForExit(10s), 0);
        CascadePoint point;
        std::sscanf(where->output().c_str(), "x:%d y:%d", &point.x, &point.y);
        return point;
    }

    // The server's pointer once it is at want, or where it is after a generous wait.
    CascadePoint serverPointerWhenAt(CascadePoint want)
    {
        CascadePoint point;
        for (int i = 0; i < 200 && (point = serverPointer()) != want; ++i)
            std::this_thread::sleep_for(50ms);
        return point;
    }

    ScratchDir scratch;
    ScreenGeometry tvGeometry = kTelevision; // a derived fixture may choose another before SetUp
    std::unique_ptr<XvfbDisplay> tv;
    std::unique_ptr<XvncServer> server;
    std::unique_ptr<ChildProcess> trevalo;
};

} // namespace trevalotest
