// trevalo-snapshot against real VNC servers on loopback: for each encoding option the picture the
// engine decoded must equal, pixel for pixel, the server's own screenshot reduced to RGB565.
#include "netns_pair.h"
#include "scratch_dir.h"
#include "snapshot_runner.h"
#include "vnc_servers.h"
#include "xwd_capture.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <ostream>
#include <thread>

using namespace std::chrono_literals;

namespace {

enum class Server { Xvnc, X11vnc };

// How each server reduces an 8-bit channel v to the viewer's max (31 or 63), found by comparing
// its updates with its screenshots over every value of every channel (the test desktop has them
// all): TigerVNC's Xvnc computes (v * max + 128) / 255, x11vnc (v * max + 127) / 255. On a 16-bit
// screen both send the pixels as they are (reduceToRgb565 keeps channels that already fit).
constexpr uint32_t kXvncRoundingBias = 128;
constexpr uint32_t kX11vncRoundingBias = 127;

struct ServerCase {
    const char* name;
    Server server;
    int depth;
};

struct EncodingCase {
    const char* name;
    std::vector<std::string> options;
    bool scrollTerminal; // a terminal scrolls while the viewer watches: servers send CopyRect
    const char* zrle = nullptr; // the viewer's zrle setting, when the store has one
};

// Names for test listings, instead of a dump of the bytes.
void PrintTo(const ServerCase& c, std::ostream* os)
{
    *os << c.name;
}

void PrintTo(const EncodingCase& c, std::ostream* os)
{
    *os << c.name;
}

constexpr ServerCase kServers[] = {
    { "Xvnc24", Server::Xvnc, 24 },
    { "X11vnc24", Server::X11vnc, 24 },
    { "X11vnc16", Server::X11vnc, 16 },
};

const EncodingCase kEncodings[] = {
    { "Raw", { "-raw" }, false },
    { "CopyRect", { "-copyrect" }, true },
    { "RRE", { "-rre" }, false },
    { "CoRRE", { "-corre" }, false },
    { "Hextile", { "-hextile" }, false },
    { "DefaultList", {}, false },
    // Xvnc picks its own best encoding among those offered (Hextile, RRE for solid areas), so
    // only a list without the others makes it send Raw or RRE.
    { "RawOnly", { "-raw", "-nocopyrect", "-nohextile", "-nocorre", "-norre" }, false },
    { "RREOnly", { "-rre", "-nocopyrect", "-nohextile", "-nocorre" }, false },
    // On loopback only the setting puts ZRLE first; the scrolling terminal makes one inflate
    // stream carry many updates.
    { "ZRLE", {}, false, "true" },
    { "ZRLEScrolling", {}, true, "true" },
};

constexpr ScreenGeometry kScreen { 1003, 701, 24 };

std::unique_ptr<VncServer> startServer(const ServerCase& c, const std::string& logDir)
{
    VncServerOptions options { .screen = kScreen };
    options.screen.depth = c.depth;
    if (c.server == Server::Xvnc)
        return std::make_unique<XvncServer>(options, logDir);
    return std::make_unique<X11vncServer>(options, logDir);
}

uint32_t roundingBias(Server server)
{
    return server == Server::Xvnc ? kXvncRoundingBias : kX11vncRoundingBias;
}

// An xterm that waits for the file go, prints lines quickly enough to scroll, marks the end with
// the file done and rests.
std::unique_ptr<ChildProcess> startScrollingTerminal(
    const std::string& display, const ScratchDir& scratch)
{
    std::string script = "touch " + scratch.file("started") + "; while [ ! -e " + scratch.file("go")
        + " ]; do sleep 0.05; done; for i in $(seq 1 120); do echo \"line $i of a scrolling "
          "terminal\"; sleep 0.01; done; touch "
        + scratch.file("done") + "; exec sleep 1000";
    std::unique_ptr<ChildProcess> xterm = runOnDisplay(display,
        { "xterm", "-geometry", "70x20+30+40", "-fa", "DejaVu Sans Mono", "-fs", "9", "-e", "sh",
            "-c", script },
        scratch.file("xterm.log"));
    for (int i = 0; i < 200 && !std::filesystem::exists(scratch.file("started")); ++i)
        std::this_thread::sleep_for(50ms);
    // The terminal draws its first screen once its shell runs; let that reach the server.
    std::this_thread::sleep_for(500ms);
    return xterm;
}

// A settings store of the test's own in the scratch folder, whose viewer section holds line;
// the environment entry that makes the viewer read it.
std::vector<std::string> privateStore(const ScratchDir& scratch, const std::string& line)
{
    std::filesystem::create_directories(scratch.path() / "cascade");
    std::ofstream store(scratch.path() / "cascade" / "settings.ini");
    store << "[" TREVALO_APP_ID "]\n" << line << "\n";
    return { "XDG_CONFIG_HOME=" + scratch.path().string() };
}

// True once Xvnc's log shows that it sent rectangles of the encoding (as its statistics name it:
// "ZRLE", "Tight", "Tight (JPEG)"): it writes its encoders' statistics when the viewer has gone.
bool xvncSent(const ScratchDir& scratch, const std::string& encoding)
{
    for (int i = 0; i < 100; ++i) {
        std::ifstream log(scratch.file("Xvnc.log"));
        std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        if (text.find("EncodeManager:   " + encoding + ":") != std::string::npos)
            return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

class SnapshotServersTest : public testing::TestWithParam<std::tuple<ServerCase, EncodingCase>> { };

TEST_P(SnapshotServersTest, PictureEqualsTheServersScreenshot)
{
    const auto& [serverCase, encoding] = GetParam();
    ScratchDir scratch;
    std::unique_ptr<VncServer> server = startServer(serverCase, scratch.path());
    std::string display = server->displayName();
    std::unique_ptr<ChildProcess> desktop = startTestDesktop(display);
    // Away from the terminal, and before it starts, so that its focus never changes; the test
    // desktop hides the pointer, which the servers would draw into their updates.
    movePointer(display, kScreen.width - 1, kScreen.height - 1);
    std::unique_ptr<ChildProcess> terminal;
    if (encoding.scrollTerminal)
        terminal = startScrollingTerminal(display, scratch);

    std::string png = scratch.file("snapshot.png");
    std::vector<std::string> args = { "--out", png, "--idle", "1500", "--timeout", "30" };
    args.insert(args.end(), encoding.options.begin(), encoding.options.end());
    args.push_back(server->target());
    std::unique_ptr<ChildProcess> snapshot = startSnapshot(
        args, privateStore(scratch, encoding.zrle ? std::string("zrle=") + encoding.zrle : ""));
    if (terminal) {
        ASSERT_TRUE(snapshot->waitForOutput("HandleRFBServerMessage returned.", 20s));
        std::ofstream(scratch.file("go"));
    }
    SnapshotRun run = finishSnapshot(*snapshot);
    ASSERT_EQ(run.status, 0) << run.output;
    if (terminal) {
        ASSERT_TRUE(std::filesystem::exists(scratch.file("done")))
            << "the picture settled while the terminal was still scrolling";
    }

    Rgb565Image expected = reduceToRgb565(captureDisplay(display), roundingBias(serverCase.server));
    ImageComparison comparison = compareImages(expected, readPngAsRgb565(png));
    EXPECT_EQ(comparison.differing, 0) << comparison.report;
    if (encoding.zrle && serverCase.server == Server::Xvnc) {
        server.reset(); // the statistics are complete once it has ended
        EXPECT_TRUE(xvncSent(scratch, "ZRLE"));
    }
}

INSTANTIATE_TEST_SUITE_P(RealServers, SnapshotServersTest,
    testing::Combine(testing::ValuesIn(kServers), testing::ValuesIn(kEncodings)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

struct AcrossMachinesCase {
    const char* name;
    const char* setting; // the store's line
    const char* sent; // what Xvnc's statistics must show
};

void PrintTo(const AcrossMachinesCase& c, std::ostream* os)
{
    *os << c.name;
}

class SnapshotAcrossMachinesTest : public testing::TestWithParam<AcrossMachinesCase> { };

// Between two network namespaces the viewer offers Tight, then ZRLE, first by itself
// (tight=auto, zrle=auto); lossless, Tight's picture is exact too.
TEST_P(SnapshotAcrossMachinesTest, AutoChoosesTheEncodingAndThePictureEqualsTheScreenshot)
{
    NetnsPair machines;
    if (!machines.usable())
        GTEST_SKIP() << machines.reason();
    ScratchDir scratch;
    // X clients too run on the server's machine: the display's abstract socket belongs to its
    // network namespace.
    std::unique_ptr<VncServer> server;
    std::unique_ptr<ChildProcess> desktop;
    machines.onServer([&] {
        server = std::make_unique<XvncServer>(
            VncServerOptions { .screen = kScreen, .loopbackOnly = false }, scratch.path());
        desktop = startTestDesktop(server->displayName());
        movePointer(server->displayName(), kScreen.width - 1, kScreen.height - 1);
    });

    std::string png = scratch.file("snapshot.png");
    std::string target
        = std::string(NetnsPair::serverAddress) + ":" + std::to_string(server->port());
    std::unique_ptr<ChildProcess> snapshot;
    machines.onClient([&] {
        snapshot = startSnapshot({ "--out", png, "--idle", "1500", "--timeout", "30", target },
            privateStore(scratch, GetParam().setting));
    });
    SnapshotRun run = finishSnapshot(*snapshot);
    ASSERT_EQ(run.status, 0) << run.output;

    Rgb565Image expected;
    machines.onServer([&] {
        expected = reduceToRgb565(captureDisplay(server->displayName()), kXvncRoundingBias);
    });
    ImageComparison comparison = compareImages(expected, readPngAsRgb565(png));
    EXPECT_EQ(comparison.differing, 0) << comparison.report;
    server.reset();
    EXPECT_TRUE(xvncSent(scratch, GetParam().sent));
}

INSTANTIATE_TEST_SUITE_P(Settings, SnapshotAcrossMachinesTest,
    testing::Values(AcrossMachinesCase { "ZrleWithoutTight", "tight=false", "ZRLE" },
        AcrossMachinesCase { "TightLossless", "quality=lossless", "Tight" }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
