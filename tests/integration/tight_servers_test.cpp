// trevalo-snapshot against real Tight servers: TigerVNC's Xvnc, x11vnc, QEMU's VNC server and
// wayvnc on a headless sway, each showing a desktop with a photo on it. The viewer offers Tight
// and Raw alone, through a proxy that counts the server's bytes: fewer than one Raw picture
// means Tight was what came. Lossless (quality=lossless), the picture must equal the server's
// own screenshot pixel for pixel; with a JPEG quality, it must differ (JPEG came) by a small mean
// error only, where the server sends JPEG at that quality, else equal it.
#include "counting_proxy.h"
#include "qemu_vnc.h"
#include "rgb565_image.h"
#include "scratch_dir.h"
#include "snapshot_runner.h"
#include "vnc_servers.h"
#include "wayland_vnc.h"
#include "xwd_capture.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <thread>

using namespace std::chrono_literals;

namespace {

enum class Server { Xvnc, X11vnc, Qemu, Wayvnc };

struct ServerCase {
    const char* name;
    Server server;
    int depth; // of the X servers' screens
    // The quality levels at which the server sends this desktop's photo as JPEG. QEMU judges it
    // too grainy for JPEG at 9; wayvnc (neatvnc 0.5) knows only the levels 0 and 9.
    const char* jpegLevels;
};

struct QualityCase {
    const char* name;
    const char* setting; // the viewer's quality setting
    double maxMeanError; // in 8-bit levels a channel; 0 for an exact picture
};

void PrintTo(const ServerCase& c, std::ostream* os)
{
    *os << c.name;
}

void PrintTo(const QualityCase& c, std::ostream* os)
{
    *os << c.name;
}

constexpr ServerCase kServers[] = {
    { "Xvnc24", Server::Xvnc, 24, "69" },
    { "X11vnc24", Server::X11vnc, 24, "69" },
    { "X11vnc16", Server::X11vnc, 16, "69" },
    { "Qemu", Server::Qemu, 24, "6" },
    { "Wayvnc", Server::Wayvnc, 24, "9" },
};

// Measured, the mean errors are 0.2 to 3.2 levels (wayvnc's JPEG quality for level 9 is the
// lowest), so the bound leaves some room.
constexpr QualityCase kQualities[] = {
    { "Lossless", "lossless", 0 },
    { "Jpeg6", "6", 4.0 },
    { "Jpeg9", "9", 4.0 },
};

constexpr ScreenGeometry kScreen { 1003, 701, 24 };
constexpr int kWaylandWidth = 800, kWaylandHeight = 600;
// How Xvnc and x11vnc reduce an 8-bit channel (see snapshot_servers_test.cpp).
constexpr uint32_t kXvncRoundingBias = 128;
constexpr uint32_t kX11vncRoundingBias = 127;

// A running server: where the viewer connects, and its own screenshot as the viewer's pixels.
struct RunningServer {
    std::string target;
    int port;
    std::function<Rgb565Image()> screenshot;
    int width, height;
    std::shared_ptr<void> keep; // the server and what shows on it, until the test ends
};

RunningServer startX(const ServerCase& c, const ScratchDir& scratch)
{
    VncServerOptions options { .screen = kScreen };
    options.screen.depth = c.depth;
    std::shared_ptr<VncServer> server;
    if (c.server == Server::Xvnc)
        server = std::make_shared<XvncServer>(options, scratch.path());
    else
        server = std::make_shared<X11vncServer>(options, scratch.path());
    const std::string display = server->displayName();
    std::shared_ptr<ChildProcess> desktop = startTestDesktop(display, DesktopPicture::WithPhoto);
    movePointer(display, kScreen.width - 1, kScreen.height - 1);
    const uint32_t bias = c.server == Server::Xvnc ? kXvncRoundingBias : kX11vncRoundingBias;
    auto keep
        = std::make_shared<std::pair<std::shared_ptr<VncServer>, std::shared_ptr<ChildProcess>>>(
            server, desktop);
    return { server->target(), server->port(),
        [display, bias] { return reduceToRgb565(captureDisplay(display), bias); }, kScreen.width,
        kScreen.height, keep };
}

RunningServer start(const ServerCase& c, const ScratchDir& scratch)
{
    if (c.server == Server::Qemu) {
        auto qemu = std::make_shared<QemuVncServer>(scratch.path());
        return { qemu->target(), qemu->port(), [qemu] { return qemu->screenshot(); }, 640, 480,
            qemu };
    }
    if (c.server == Server::Wayvnc) {
        auto sway = std::make_shared<WaylandVncServer>(
            kWaylandWidth, kWaylandHeight, scratch.path(), nullptr, DesktopPicture::WithPhoto);
        const std::string shot = scratch.file("grim.png");
        return { sway->target(), sway->port(),
            [sway, shot] {
                sway->screenshot(shot);
                return readPngAsRgb565(shot);
            },
            kWaylandWidth, kWaylandHeight, sway };
    }
    return startX(c, scratch);
}

bool unavailable(const ServerCase& c, std::string* why)
{
    if (c.server == Server::Qemu)
        return !QemuVncServer::available(why);
    if (c.server == Server::Wayvnc)
        return !WaylandVncServer::available(why);
    return false;
}

// A settings store of the test's own, with the viewer's Tight settings.
std::vector<std::string> privateStore(const ScratchDir& scratch, const std::string& quality)
{
    std::filesystem::create_directories(scratch.path() / "cascade");
    std::ofstream(scratch.path() / "cascade" / "settings.ini")
        << "[" TREVALO_APP_ID "]\ntight=true\nzrle=false\nquality=" << quality << "\n";
    return { "XDG_CONFIG_HOME=" + scratch.path().string() };
}

// Xvnc's statistics, written when the viewer has gone, name the encodings it sent.
std::string xvncStatistics(const ScratchDir& scratch)
{
    for (int i = 0; i < 100; ++i) {
        std::ifstream log(scratch.file("Xvnc.log"));
        std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        if (text.find("EncodeManager: Framebuffer updates:") != std::string::npos)
            return text;
        std::this_thread::sleep_for(50ms);
    }
    return "";
}

class TightServersTest : public testing::TestWithParam<std::tuple<ServerCase, QualityCase>> { };

TEST_P(TightServersTest, ThePictureMatchesTheServersScreenshot)
{
    const auto& [serverCase, quality] = GetParam();
    std::string why;
    if (unavailable(serverCase, &why))
        GTEST_SKIP() << why;
    ScratchDir scratch;
    RunningServer server = start(serverCase, scratch);
    // The picture settles before the screenshot: the photo is drawn once and stays.
    const std::string png = scratch.file("snapshot.png");
    SnapshotRun run;
    uint64_t bytes = 0;
    {
        CountingProxy proxy(server.port);
        std::unique_ptr<ChildProcess> snapshot = startSnapshot(
            { "--out", png, "--idle", "1500", "--timeout", "30", "-nocopyrect", "-norre",
                "-nocorre", "-nohextile", "127.0.0.1:" + std::to_string(proxy.port()) },
            privateStore(scratch, quality.setting));
        run = finishSnapshot(*snapshot);
        bytes = proxy.bytesToClients();
    }
    ASSERT_EQ(run.status, 0) << run.output;
    const uint64_t rawPicture = uint64_t(server.width) * server.height * 2;
    EXPECT_LT(bytes, rawPicture) << "Tight was not what came";

    const Rgb565Image expected = server.screenshot();
    const Rgb565Image decoded = readPngAsRgb565(png);
    const ImageComparison comparison = compareImages(expected, decoded);
    const bool jpegComes
        = quality.maxMeanError > 0 && std::strchr(serverCase.jpegLevels, quality.setting[0]);
    if (!jpegComes) {
        EXPECT_EQ(comparison.differing, 0) << comparison.report;
    } else {
        ASSERT_EQ(expected.pixels.size(), decoded.pixels.size()) << comparison.report;
        const double error = meanChannelError(expected, decoded);
        EXPECT_GT(comparison.differing, 0) << "no JPEG came";
        EXPECT_LT(error, quality.maxMeanError);
        std::cout << serverCase.name << " quality " << quality.setting << ": mean error " << error
                  << ", " << comparison.differing << " pixels differ\n";
    }
    std::cout << serverCase.name << " quality " << quality.setting << ": " << bytes << " bytes\n";
    if (serverCase.server == Server::Xvnc) {
        server.keep.reset();
        const std::string statistics = xvncStatistics(scratch);
        EXPECT_NE(statistics.find("EncodeManager:   Tight:"), std::string::npos) << statistics;
        EXPECT_EQ(statistics.find("EncodeManager:   Tight (JPEG):") != std::string::npos, jpegComes)
            << statistics;
    }
}

INSTANTIATE_TEST_SUITE_P(RealServers, TightServersTest,
    testing::Combine(testing::ValuesIn(kServers), testing::ValuesIn(kQualities)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

} // namespace
