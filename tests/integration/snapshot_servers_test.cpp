// trevalo-snapshot against real VNC servers on loopback: for each encoding option the picture the
// engine decoded must equal, pixel for pixel, the server's own screenshot reduced to RGB565.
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
    std::unique_ptr<ChildProcess> snapshot = startSnapshot(args);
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
}

INSTANTIATE_TEST_SUITE_P(RealServers, SnapshotServersTest,
    testing::Combine(testing::ValuesIn(kServers), testing::ValuesIn(kEncodings)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

} // namespace
