// trevalo-snapshot's outcomes against a scripted server: what it writes, what it says and its exit
// status when the server is missing, silent, too large, or goes away, and on quit signals.
#include "fake_server.h"
#include "listen_wait.h"
#include "rfbproto.h"
#include "rgb565_image.h"
#include "scratch_dir.h"
#include "snapshot_runner.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

std::string target(const FakeServer& server)
{
    return server.host() + ":" + std::to_string(server.port());
}

// A FramebufferUpdate with one Raw rectangle at the origin; pixels in the viewer's
// little-endian RGB565.
std::string rawUpdate(uint16_t width, uint16_t height, const std::vector<uint16_t>& pixels)
{
    std::string message = std::string { char(rfbFramebufferUpdate), 0 } + be16(1) + be16(0)
        + be16(0) + be16(width) + be16(height) + be32(rfbEncodingRaw);
    for (uint16_t p : pixels)
        message += std::string { char(p & 0xff), char(p >> 8) };
    return message;
}

std::string emptyUpdate()
{
    return std::string { char(rfbFramebufferUpdate), 0 } + be16(0);
}

class SnapshotExitTest : public testing::Test {
protected:
    SnapshotRun snapshot(std::vector<std::string> args)
    {
        args.insert(args.begin(), { "--out", png });
        return runSnapshot(args);
    }

    ScratchDir scratch;
    std::string png = scratch.file("out.png");
};

TEST_F(SnapshotExitTest, WritesTheSettledPictureWithoutThePitchPadding)
{
    // 33 pixels wide: the buffer's rows are 64 pixels apart.
    constexpr uint16_t width = 33, height = 2;
    std::vector<uint16_t> first(width * height, 0xffff), second;
    for (int i = 0; i < width * height; ++i)
        second.push_back(static_cast<uint16_t>(i * 1999));
    FakeServer server;
    server.serveSetup(width, height)
        .send(rawUpdate(width, height, first))
        .send(rawUpdate(width, height, second));

    // The second update comes within the idle time, so the picture waits for it.
    SnapshotRun run = snapshot({ "-nohextile", "--idle=1000", "-norre", target(server) });
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("trevalo-snapshot: wrote " + png + " (33 x 2 pixels, 2 updates)"),
        std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("rfb msg"), std::string::npos) << "the stop was not orderly";
    Rgb565Image picture = readPngAsRgb565(png);
    EXPECT_EQ(picture.width, width);
    EXPECT_EQ(picture.height, height);
    EXPECT_EQ(picture.pixels, second);
}

TEST_F(SnapshotExitTest, FailsWithoutAPictureWhenNoPictureCanBeHad)
{
    struct Case {
        const char* what;
        std::function<void(FakeServer&)> script;
        std::vector<std::string> options;
        std::string message;
    };
    const Case cases[] = {
        { "silent during set-up", [](FakeServer&) {}, { "--timeout", "1" },
            "no answer from the server within the time-out" },
        { "no update", [](FakeServer& s) { s.serveSetup(64, 48); }, { "--timeout", "1" },
            "no update from the server within 1 s" },
        { "lost before the second update",
            [](FakeServer& s) { s.serveSetup(64, 48).send(emptyUpdate()).close(); },
            { "--updates", "2" }, "the connection was lost after 1 of 2 updates" },
        { "zero width", [](FakeServer& s) { s.serveSetup(0, 48); }, {},
            "the server's framebuffer is 0 x 48 pixels" },
        { "zero height", [](FakeServer& s) { s.serveSetup(64, 0); }, {},
            "the server's framebuffer is 64 x 0 pixels" },
        { "too wide", [](FakeServer& s) { s.serveSetup(4097, 16); }, {},
            "the server's framebuffer is 4097 x 16 pixels; a scaler shows 1 x 1 up to 4096 x "
            "4096" },
        { "too high", [](FakeServer& s) { s.serveSetup(16, 4097); }, {},
            "the server's framebuffer is 16 x 4097 pixels" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeServer server;
        c.script(server);
        std::vector<std::string> args = c.options;
        args.push_back(target(server));
        SnapshotRun run = snapshot(args);
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find("trevalo-snapshot: " + c.message), std::string::npos)
            << run.output;
        EXPECT_FALSE(std::filesystem::exists(png));
    }
}

// The virtual memory of a process, in KiB, from its status.
long virtualMemoryKb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0)
            return std::stol(line.substr(7));
    return 0;
}

// Memory that runs out is said as such, at the set-up's size and at a size change alike.
TEST_F(SnapshotExitTest, MemoryThatRunsOutIsSaidAsSuch)
{
    // What the program needs while it connects, with room for the stacks of its two threads
    // to come (8 MiB each) and a little more, but not for a 4096 x 4096 picture (32 MiB).
    long baselineKb = 0;
    {
        FakeServer silent;
        auto waiting = startSnapshot({ "--out", png, target(silent) });
        ASSERT_TRUE(silent.waitForClient());
        std::this_thread::sleep_for(200ms);
        baselineKb = virtualMemoryKb(waiting->pid());
    }
    ASSERT_GT(baselineKb, 0);
    const std::string limit = std::to_string(baselineKb + 24 * 1024);
    struct Case {
        const char* what;
        std::function<void(FakeServer&)> script;
    };
    const Case cases[] = {
        { "at the set-up", [](FakeServer& s) { s.serveSetup(4096, 4096); } },
        { "at a size change",
            [](FakeServer& s) {
                s.serveSetup(64, 48);
                s.send(std::string { char(rfbFramebufferUpdate), 0 } + be16(1) + be16(0) + be16(0)
                    + be16(4096) + be16(4096) + be32(rfbEncodingNewFBSize));
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeServer server;
        c.script(server);
        ChildProcess snapshot({ .argv = { "sh", "-c", "ulimit -v \"$0\" && exec \"$@\"", limit,
                                    TREVALO_SNAPSHOT, "--out", png, target(server) } });
        const std::optional<int> status = snapshot.waitForExit(60s);
        EXPECT_EQ(status, 1) << snapshot.output();
        EXPECT_NE(snapshot.output().find(
                      "trevalo-snapshot: out of memory: a picture of 4096 x 4096 pixels\n"),
            std::string::npos)
            << snapshot.output();
        EXPECT_EQ(snapshot.output().find("the connection was lost"), std::string::npos)
            << snapshot.output();
        EXPECT_FALSE(std::filesystem::exists(png));
    }
}

TEST_F(SnapshotExitTest, RejectsBadOptionsOfItsOwn)
{
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        { { "127.0.0.1:1" }, "--out FILE.png is required" },
        { { "--out", png, "--updates", "0", "127.0.0.1:1" },
            "--updates needs a whole number of at least 1, not \"0\"" },
        { { "--out", png, "--idle=-5", "127.0.0.1:1" },
            "--idle needs a whole number of at least 0, not \"-5\"" },
        { { "--out", png, "--timeout", "3s", "127.0.0.1:1" },
            "--timeout needs a whole number of at least 1, not \"3s\"" },
        { { "--out", png, "127.0.0.1:1", "--timeout" }, "--timeout needs a value" },
    };
    for (const auto& [args, message] : cases) {
        SCOPED_TRACE(message);
        SnapshotRun run = runSnapshot(args);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.output.find("trevalo-snapshot: " + message + "\nusage: trevalo-snapshot"),
            std::string::npos)
            << run.output;
    }
}

TEST_F(SnapshotExitTest, ReportsAServerThatCannotBeReached)
{
    SnapshotRun run = snapshot({ "127.0.0.1:" + std::to_string(unusedLoopbackPort()) });
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("Couldn't connect"), std::string::npos) << run.output;
    EXPECT_FALSE(std::filesystem::exists(png));
}

TEST_F(SnapshotExitTest, QuitSignalWritesNothingAndExitsWith128PlusTheSignal)
{
    struct Phase {
        const char* what;
        bool sendUpdate;
        const char* reached; // output that shows the snapshot got there
    };
    const Phase phases[] = {
        { "set-up", false, "Initializing connection...  " },
        { "update loop", true, "HandleRFBServerMessage returned." },
    };
    for (const Phase& phase : phases) {
        for (int sig : { SIGINT, SIGTERM, SIGQUIT }) {
            SCOPED_TRACE(std::string(phase.what) + ", signal " + std::to_string(sig));
            FakeServer server;
            if (phase.sendUpdate)
                server.serveSetup(64, 48).send(emptyUpdate());
            std::unique_ptr<ChildProcess> child = startSnapshot(
                { "--out", png, "--updates", "5", "--timeout", "30", target(server) });
            ASSERT_TRUE(child->waitForOutput(phase.reached, 10s)) << child->output();
            child->sendSignal(sig);
            SnapshotRun run = finishSnapshot(*child);
            EXPECT_EQ(run.status, 128 + sig) << run.output;
            EXPECT_FALSE(std::filesystem::exists(png));
        }
    }
}

} // namespace
