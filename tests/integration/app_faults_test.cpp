// Faults around the running trevalo program, in its real window on an Xvfb display: the server
// dies while the desktop is shown, a quit signal arrives, the server goes silent in the middle
// of a message and the user presses Exit. Each waits with a generous bound and reports how long
// the program took to end.
#include "child_process.h"
#include "fake_server.h"
#include "listen_wait.h"
#include "scratch_dir.h"
#include "x_display.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kGenerousBound = 10s;
// Flushed by the engine as soon as a server message has been handled.
const std::string kMessageHandled = "HandleRFBServerMessage returned.";
const std::string kWaitingForMessage = "Calling HandleRFBServerMessage...";

class AppFaultsTest : public testing::Test {
protected:
    void SetUp() override
    {
        tv = std::make_unique<XvfbDisplay>(
            ScreenGeometry { 1280, 720, 24 }, scratch.path().string());
    }
    void TearDown() override
    {
        if (trevalo && trevalo->running())
            trevalo->sendSignal(SIGKILL);
    }

    // Xvnc as a process of this test's own, so that the test can kill it.
    int startXvnc()
    {
        const std::string log = scratch.file("Xvnc.log");
        xvnc = std::make_unique<ChildProcess>(
            SpawnOptions { .argv = { "Xvnc", "-geometry", "640x480", "-depth", "24", "-localhost",
                               "-nolisten", "tcp", "-SecurityTypes", "None", "-displayfd", "1" },
                .stderrPath = log });
        const int port = 5900 + readDisplayNumber(*xvnc, log);
        EXPECT_TRUE(waitUntilListening(port, *xvnc, 20s)) << logTail(log);
        return port;
    }

    void startTrevalo(int port)
    {
        trevalo = std::make_unique<ChildProcess>(
            SpawnOptions { .argv = { TREVALO, "127.0.0.1:" + std::to_string(port) },
                .env = { "DISPLAY=" + tv->name(), "XDG_CONFIG_HOME=" + scratch.path().string() },
                .stderrPath = scratch.file("trevalo.err") });
    }

    // The program's exit status within the generous bound; reports how long it took since the
    // fault began.
    std::optional<int> statusSince(Clock::time_point fault)
    {
        const std::optional<int> status = trevalo->waitForExit(kGenerousBound);
        const auto ms
            = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - fault).count();
        RecordProperty("milliseconds_to_end", std::to_string(ms));
        std::printf("trevalo ended %lld ms after the fault\n", static_cast<long long>(ms));
        return status;
    }

    std::string stderrText()
    {
        std::ifstream in(scratch.file("trevalo.err"));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    ScratchDir scratch;
    std::unique_ptr<XvfbDisplay> tv;
    std::unique_ptr<ChildProcess> xvnc;
    std::unique_ptr<ChildProcess> trevalo;
};

TEST_F(AppFaultsTest, AServerKilledWhileTheDesktopIsShownEndsTheProgramWithStatusOne)
{
    startTrevalo(startXvnc());
    ASSERT_TRUE(trevalo->waitForOutput(kMessageHandled, 20s)) << stderrText();
    const auto fault = Clock::now();
    xvnc->sendSignal(SIGKILL);
    EXPECT_EQ(statusSince(fault), 1);
    EXPECT_NE(stderrText().find("Connection to server lost\n"), std::string::npos) << stderrText();
}

TEST_F(AppFaultsTest, SigtermEndsTheProgramCleanlyWithStatusZero)
{
    FakeServer server;
    server.serveSetup(640, 480);
    startTrevalo(server.port());
    ASSERT_TRUE(trevalo->waitForOutput(kWaitingForMessage, 20s)) << stderrText();
    const auto fault = Clock::now();
    trevalo->sendSignal(SIGTERM);
    EXPECT_EQ(statusSince(fault), 0);
    const std::string err = stderrText();
    EXPECT_EQ(err.find("lost"), std::string::npos) << err;
    EXPECT_EQ(err.find("rfb msg"), std::string::npos) << err;
    EXPECT_TRUE(server.waitForClientClose());
}

TEST_F(AppFaultsTest, ExitEndsTheProgramAtOnceWhileTheServerIsSilentInTheMiddleOfAMessage)
{
    FakeServer server;
    // A FramebufferUpdate announcing one rectangle, and only half of that rectangle's header.
    server.serveSetup(640, 480).send(std::string("\x00\x00\x00\x01\x00\x00\x00\x00\x00\x10", 10));
    startTrevalo(server.port());
    ASSERT_TRUE(trevalo->waitForOutput(kWaitingForMessage, 20s)) << stderrText();
    std::this_thread::sleep_for(200ms); // the loop now waits for the rest of the header
    movePointer(tv->name(), 640, 360); // keys go to the window under the pointer
    const auto fault = Clock::now();
    runToEndOnDisplay(tv->name(), { "xdotool", "key", "Escape" });
    EXPECT_EQ(statusSince(fault), 0);
    const std::string err = stderrText();
    EXPECT_EQ(err.find("read failed"), std::string::npos) << err;
    EXPECT_EQ(err.find("rfb msg"), std::string::npos) << err;
}

} // namespace
