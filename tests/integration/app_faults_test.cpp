// Faults around the running trevalo program, in its real window on an Xvfb display: the server
// dies while the desktop is shown (and comes back), the link to it goes dead, a quit signal
// arrives, the server goes silent while connecting or in the middle of a message and the user
// presses Exit. Each waits with a generous bound and reports how long the program took.
#include "child_process.h"
#include "fake_server.h"
#include "listen_wait.h"
#include "netns_pair.h"
#include "scratch_dir.h"
#include "x_display.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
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
    void TearDown() override
    {
        if (trevalo && trevalo->running())
            trevalo->sendSignal(SIGKILL);
    }

    // Xvnc as a process of this test's own, so that the test can kill it: on a free port, or
    // again on a given one. Its display is any free one each time: another test's X server may
    // take the number as soon as it is gone. bLoopbackOnly false, for a viewer in another
    // namespace: it listens on every address.
    int startXvnc(int port = 0, bool bLoopbackOnly = true)
    {
        if (port == 0)
            port = unusedLoopbackPort();
        const std::string log = scratch.file("Xvnc.log");
        std::vector<std::string> argv = { "Xvnc", "-geometry", "640x480", "-depth", "24",
            "-SecurityTypes", "None", "-rfbport", std::to_string(port), "-displayfd", "1" };
        const std::vector<std::string> listen = xServerListenOptions();
        argv.insert(argv.end(), listen.begin(), listen.end());
        if (bLoopbackOnly)
            argv.push_back("-localhost");
        xvnc = std::make_unique<ChildProcess>(SpawnOptions { .argv = argv, .stderrPath = log });
        readDisplayNumber(*xvnc, log);
        EXPECT_TRUE(waitUntilListening(port, *xvnc, 20s)) << logTail(log);
        return port;
    }

    // The television's display comes with the first start, in the calling thread's namespace:
    // the viewer's machine.
    void startTrevalo(int port, const std::string& host = "127.0.0.1")
    {
        if (!tv)
            tv = std::make_unique<XvfbDisplay>(
                ScreenGeometry { 1280, 720, 24 }, scratch.path().string());
        trevalo = std::make_unique<ChildProcess>(
            SpawnOptions { .argv = { TREVALO, host + ":" + std::to_string(port) },
                .env = { "DISPLAY=" + tv->name(), "XDG_CONFIG_HOME=" + scratch.path().string() },
                .stderrPath = scratch.file("trevalo.err") });
    }

    // A setting in the viewer's section of the store.
    void storeSetting(const std::string& line)
    {
        std::filesystem::create_directories(scratch.path() / "cascade");
        std::ofstream(scratch.file("cascade/settings.ini")) << "[" TREVALO_APP_ID "]\n"
                                                            << line << "\n";
    }

    // Waits until the program has printed text count times.
    bool waitForOutputTimes(const std::string& text, int count, std::chrono::milliseconds timeout)
    {
        const auto deadline = Clock::now() + timeout;
        for (;;) {
            const std::string out = trevalo->output();
            int seen = 0;
            for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1))
                ++seen;
            if (seen >= count)
                return true;
            if (Clock::now() >= deadline || !trevalo->running())
                return false;
            std::this_thread::sleep_for(20ms);
        }
    }

    // Milliseconds since start, also kept as a property of the test.
    long long reportSince(Clock::time_point start, const char* what)
    {
        const auto ms
            = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        RecordProperty(what, std::to_string(ms));
        std::printf("%s: %lld ms\n", what, static_cast<long long>(ms));
        return ms;
    }

    // Waits for the window and puts the pointer on it: keys go to the window under the pointer.
    void waitForWindow()
    {
        runToEndOnDisplay(tv->name(), { "xdotool", "search", "--sync", "--name", "^Trevalo$" });
        movePointer(tv->name(), 640, 360);
    }

    void pressExit()
    {
        waitForWindow();
        runToEndOnDisplay(tv->name(), { "xdotool", "key", "Escape" });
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

// reconnect=false keeps the end that scripts rely on.
TEST_F(AppFaultsTest, AServerKilledWithReconnectOffEndsTheProgramWithStatusOne)
{
    storeSetting("reconnect=false");
    startTrevalo(startXvnc());
    ASSERT_TRUE(trevalo->waitForOutput(kMessageHandled, 20s)) << stderrText();
    const auto fault = Clock::now();
    xvnc->sendSignal(SIGKILL);
    EXPECT_EQ(statusSince(fault), 1);
    EXPECT_NE(stderrText().find("Connection to server lost\n"), std::string::npos) << stderrText();
}

// A hang-up (the console or the terminal went) ends the program as a termination does.
TEST_F(AppFaultsTest, SigtermAndSighupEndTheProgramCleanlyWithStatusZero)
{
    for (const int sig : { SIGTERM, SIGHUP }) {
        SCOPED_TRACE(strsignal(sig));
        FakeServer server;
        server.serveSetup(640, 480);
        startTrevalo(server.port());
        ASSERT_TRUE(trevalo->waitForOutput(kWaitingForMessage, 20s)) << stderrText();
        const auto fault = Clock::now();
        trevalo->sendSignal(sig);
        EXPECT_EQ(statusSince(fault), 0);
        const std::string err = stderrText();
        EXPECT_EQ(err.find("lost"), std::string::npos) << err;
        EXPECT_EQ(err.find("rfb msg"), std::string::npos) << err;
        EXPECT_TRUE(server.waitForClientClose());
    }
}

// A reader of standard output that went away (a pipe into head) does not end the program: its
// writes there fail and are dropped.
TEST_F(AppFaultsTest, AStandardOutputNobodyReadsAnyMoreDoesNotEndTheProgram)
{
    FakeServer server;
    startTrevalo(server.port());
    ASSERT_TRUE(trevalo->waitForOutput("Initializing connection...", 20s)) << stderrText();
    trevalo->closeOutput();
    // The set-up's lines go out at once, into the closed output; then bells, each a message
    // handled with its progress lines and answered with an update request.
    server.serveSetup(640, 480);
    ASSERT_TRUE(server.waitForReceived(clientSetupBytes + 40)) << stderrText();
    const size_t before = server.received().size();
    server.send(std::string(40, '\x02'), std::vector<size_t>(20, 2));
    ASSERT_TRUE(server.waitForReceived(before + 30 * 10)) << stderrText();
    EXPECT_TRUE(trevalo->running());
    const auto fault = Clock::now();
    trevalo->sendSignal(SIGTERM);
    EXPECT_EQ(statusSince(fault), 0);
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

// A server that accepts and never answers: Exit ends the program at once, quietly.
TEST_F(AppFaultsTest, ExitEndsTheProgramAtOnceWhileConnectingToASilentServer)
{
    FakeServer silent;
    startTrevalo(silent.port());
    ASSERT_TRUE(trevalo->waitForOutput("Initializing connection...", 20s)) << stderrText();
    waitForWindow();
    // From before the key is sent: the figure includes starting xdotool.
    const auto escape = Clock::now();
    runToEndOnDisplay(tv->name(), { "xdotool", "key", "Escape" });
    EXPECT_EQ(trevalo->waitForExit(1s), 0);
    reportSince(escape, "milliseconds_from_escape_to_exit");
    EXPECT_EQ(stderrText(), "");
    EXPECT_TRUE(silent.waitForClientClose());
}

// A quit signal at any moment of the start and the set-up ends the program with status 0 and
// no failure diagnostics: sent from the moment the program catches it (before that, loading it
// can take longer than any fixed delay under load) until connecting waits.
TEST_F(AppFaultsTest, AQuitSignalAtAnyMomentOfTheStartEndsTheProgramQuietly)
{
    for (auto delay : { 0ms, 20ms, 50ms, 100ms, 200ms, 400ms }) {
        SCOPED_TRACE(std::to_string(delay.count()) + " ms after it catches the signal");
        FakeServer silent;
        startTrevalo(silent.port());
        ASSERT_TRUE(trevalo->waitUntilCatching(SIGTERM, kGenerousBound)) << stderrText();
        std::this_thread::sleep_for(delay);
        trevalo->sendSignal(SIGTERM);
        EXPECT_EQ(trevalo->waitForExit(kGenerousBound), 0);
        EXPECT_EQ(stderrText(), "");
    }
}

// Killed and started again on the same port, the server's desktop comes back by itself.
TEST_F(AppFaultsTest, AServerThatComesBackShowsItsDesktopAgainWithoutAKey)
{
    const int port = startXvnc();
    startTrevalo(port);
    ASSERT_TRUE(trevalo->waitForOutput("Setup video scaler OK", 20s)) << stderrText();
    xvnc->sendSignal(SIGKILL);
    ASSERT_TRUE(xvnc->waitForExit(10s).has_value());
    startXvnc(port);
    const auto back = Clock::now();
    ASSERT_TRUE(trevalo->waitForOutput("Reconnecting in 1 s", 10s)) << stderrText();
    EXPECT_TRUE(waitForOutputTimes("Setup video scaler OK", 2, 40s)) << trevalo->output();
    reportSince(back, "milliseconds_from_server_return_to_picture");
    EXPECT_TRUE(trevalo->running());
    pressExit();
    EXPECT_EQ(trevalo->waitForExit(kGenerousBound), 0);
}

// The link between two machines goes dead without a word (every packet dropped): the lost
// connection is noticed within 40 s, and the picture comes back once the link does.
TEST_F(AppFaultsTest, ADeadLinkIsNoticedAndThePictureComesBackWithTheLink)
{
    NetnsPair machines;
    if (!machines.usable())
        GTEST_SKIP() << machines.reason();
    int port = 0;
    machines.onServer([&] { port = startXvnc(0, false); });
    // The television is on the viewer's machine, and so are the X clients that press its keys.
    machines.onClient([&] { startTrevalo(port, NetnsPair::serverAddress); });
    ASSERT_TRUE(trevalo->waitForOutput("Setup video scaler OK", 20s)) << stderrText();
    ASSERT_TRUE(trevalo->waitForOutput(kMessageHandled, 20s)) << stderrText();

    const auto blackhole = [&](const std::string& ruleset) {
        machines.onServer([&] {
            ChildProcess nft(SpawnOptions { .argv = { "nft", "-f", "-" }, .stdinText = ruleset });
            EXPECT_EQ(nft.waitForExit(10s), 0) << nft.output();
        });
    };
    blackhole("table inet blackhole {\n"
              "  chain input { type filter hook input priority 0; policy drop; }\n"
              "  chain output { type filter hook output priority 0; policy drop; }\n"
              "}\n");
    const auto dead = Clock::now();
    EXPECT_TRUE(trevalo->waitForOutput("Reconnecting in 1 s", 40s)) << trevalo->output();
    reportSince(dead, "milliseconds_from_dead_link_to_notice");
    // Long enough for a try to go unanswered.
    std::this_thread::sleep_for(5s);
    EXPECT_FALSE(waitForOutputTimes("Setup video scaler OK", 2, 0ms));

    blackhole("delete table inet blackhole\n");
    const auto alive = Clock::now();
    EXPECT_TRUE(waitForOutputTimes("Setup video scaler OK", 2, 90s)) << trevalo->output();
    reportSince(alive, "milliseconds_from_link_return_to_picture");
    machines.onClient([&] { pressExit(); });
    EXPECT_EQ(trevalo->waitForExit(kGenerousBound), 0);
}

} // namespace
