// trevalo-snapshot against wayvnc on a headless sway. wayvnc speaks only RFB 3.8 and turns a 3.3
// client away, so the picture shows only through the viewer's retry in 3.8.
#include "rgb565_image.h"
#include "scratch_dir.h"
#include "snapshot_runner.h"
#include "wayland_vnc.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>

using namespace std::chrono_literals;

namespace {

// The compositor draws its background a moment after it starts.
bool waitForBackground(const WaylandVncServer& server, const std::string& shot)
{
    const Rgb565Image background = readPngAsRgb565(server.backgroundPath());
    for (int i = 0; i < 100; ++i) {
        server.screenshot(shot);
        if (compareImages(background, readPngAsRgb565(shot)).differing == 0)
            return true;
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

TEST(WayvncTest, TheRetryIn38ShowsTheCompositorsPicture)
{
    std::string why;
    if (!WaylandVncServer::available(&why))
        GTEST_SKIP() << why;
    ScratchDir scratch;
    setenv("XDG_CONFIG_HOME", scratch.file("config").c_str(), 1);
    WaylandVncServer server(640, 480, scratch.path());
    const std::string shot = scratch.file("grim.png");
    ASSERT_TRUE(waitForBackground(server, shot));

    const std::string png = scratch.file("snapshot.png");
    SnapshotRun run = runSnapshot({ "--out", png, "--timeout", "20", server.target() });
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(": connecting again with RFB 3.8\n"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("using protocol version 3.8\n"), std::string::npos) << run.output;

    server.screenshot(shot);
    ImageComparison comparison = compareImages(readPngAsRgb565(shot), readPngAsRgb565(png));
    EXPECT_EQ(comparison.differing, 0) << comparison.report;
    unsetenv("XDG_CONFIG_HOME");
}

} // namespace
