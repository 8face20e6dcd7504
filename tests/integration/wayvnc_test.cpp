// trevalo-snapshot against wayvnc on a headless sway. wayvnc speaks only RFB 3.8 and turns a 3.3
// client away, so the picture shows only through the viewer's retry in 3.8; with its own login
// it speaks VeNCrypt X509Plain under a self-signed certificate, trusted by its fingerprint.
#include "counting_proxy.h"
#include "pty_session.h"
#include "rgb565_image.h"
#include "scratch_dir.h"
#include "snapshot_runner.h"
#include "test_certificate.h"
#include "wayland_vnc.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <ostream>
#include <thread>

using namespace std::chrono_literals;

namespace {

constexpr int kWidth = 640, kHeight = 480;
// One full picture of the output in Raw, in the viewer's 16-bit pixels.
constexpr uint64_t kRawPictureBytes = uint64_t(kWidth) * kHeight * 2;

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

struct WayvncCase {
    const char* name;
    const char* setting; // a line of the viewer's settings
    bool compressed; // whether wayvnc's bytes come to less than one Raw picture
};

void PrintTo(const WayvncCase& c, std::ostream* os)
{
    *os << c.name;
}

class WayvncTest : public testing::TestWithParam<WayvncCase> { };

// wayvnc speaks 3.8, and is answered in it at once. On loopback it sends Raw, the first
// encoding of ours it has; with zrle=true, ZRLE. The bytes it sends, counted by a proxy, tell
// which.
TEST_P(WayvncTest, AnsweredIn38ItShowsTheCompositorsPicture)
{
    std::string why;
    if (!WaylandVncServer::available(&why))
        GTEST_SKIP() << why;
    ScratchDir scratch;
    std::filesystem::create_directories(scratch.file("config") + "/cascade");
    std::ofstream(scratch.file("config") + "/cascade/settings.ini") << "[" TREVALO_APP_ID "]\n"
                                                                    << GetParam().setting << "\n";
    setenv("XDG_CONFIG_HOME", scratch.file("config").c_str(), 1);
    WaylandVncServer server(kWidth, kHeight, scratch.path());
    const std::string shot = scratch.file("grim.png");
    ASSERT_TRUE(waitForBackground(server, shot));

    const std::string png = scratch.file("snapshot.png");
    SnapshotRun run;
    uint64_t bytes = 0;
    {
        CountingProxy proxy(server.port());
        run = runSnapshot(
            { "--out", png, "--timeout", "20", "127.0.0.1:" + std::to_string(proxy.port()) });
        bytes = proxy.bytesToClients();
    }
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find(": connecting again"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("using protocol version 3.8\n"), std::string::npos) << run.output;
    EXPECT_EQ(bytes < kRawPictureBytes, GetParam().compressed) << bytes << " bytes";

    server.screenshot(shot);
    ImageComparison comparison = compareImages(readPngAsRgb565(shot), readPngAsRgb565(png));
    EXPECT_EQ(comparison.differing, 0) << comparison.report;
    unsetenv("XDG_CONFIG_HOME");
}

INSTANTIATE_TEST_SUITE_P(Encodings, WayvncTest,
    testing::Values(WayvncCase { "Raw", "", false }, WayvncCase { "ZRLE", "zrle=true", true }),
    [](const testing::TestParamInfo<WayvncCase>& info) { return info.param.name; });

// The login stored with trevalo-servers crosses inside TLS; the certificate, which does not
// check, is trusted by the fingerprint given.
TEST(WayvncLoginTest, AStoredLoginOverX509PlainShowsTheCompositorsPicture)
{
    std::string why;
    if (!WaylandVncServer::available(&why))
        GTEST_SKIP() << why;
    ScratchDir scratch;
    setenv("XDG_CONFIG_HOME", scratch.file("config").c_str(), 1);
    const TestCertificate certificate = makeSelfSignedCertificate(scratch.path(), "127.0.0.1");
    const WaylandVncLogin login { certificate.certificatePath, certificate.keyPath, "pi",
        "a raspberry password" };
    WaylandVncServer server(640, 480, scratch.path(), &login);
    const std::string shot = scratch.file("grim.png");
    ASSERT_TRUE(waitForBackground(server, shot));

    PtySession store
        = PtySession::program({ TREVALO_SERVERS, "add", server.target(), "--user", login.user });
    for (const char* prompt : { "Password: ", "Verify: " }) {
        ASSERT_TRUE(store.waitFor(prompt, 10s)) << store.output();
        store.type(login.password + "\n");
    }
    ASSERT_EQ(store.finish(), 0) << store.output();

    const std::string png = scratch.file("snapshot.png");
    SnapshotRun run = runSnapshot({ "--out", png, "--timeout", "20", "--fingerprint",
        certificate.fingerprint, server.target() });
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("(VeNCrypt X509Plain)\n"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(login.password), std::string::npos) << run.output;

    server.screenshot(shot);
    ImageComparison comparison = compareImages(readPngAsRgb565(shot), readPngAsRgb565(png));
    EXPECT_EQ(comparison.differing, 0) << comparison.report;
    unsetenv("XDG_CONFIG_HOME");
}

} // namespace
