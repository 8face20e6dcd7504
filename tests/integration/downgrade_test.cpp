// Attacks on the way to an encrypting server: a relay of the test's own between the viewer and a
// real Xvnc that offers X509Vnc, TLSVnc and VncAuth takes the encrypted types out of the list it
// passes on, and cuts a live session. A server that has given an encrypted session is never
// connected without one again; a TLS-only server is never sent anything that counts as a failed
// login.
#include "child_process.h"
#include "scratch_dir.h"
#include "security_relay.h"
#include "snapshot_runner.h"
#include "test_certificate.h"
#include "vnc_servers.h"
#include "x_display.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr ScreenGeometry kScreen { 320, 240, 24 };
constexpr uint8_t kVeNCrypt = 19;
constexpr uint8_t kVncAuth = 2;

bool says(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

class DowngradeTest : public testing::Test {
protected:
    void SetUp() override
    {
        setenv("XDG_CONFIG_HOME", scratch.file("config").c_str(), 1);
        writeVncPasswordFile(passwordFile, "opensesame");
    }
    void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }

    // Xvnc offering the encrypted types first and plain VNC Authentication last, as Debian's
    // does by default.
    std::unique_ptr<VncServer> startServer(std::vector<std::string> args)
    {
        VncServerOptions options { .screen = kScreen, .passwordFile = passwordFile };
        args.insert(args.end(),
            { "-X509Cert", certificate.certificatePath, "-X509Key", certificate.keyPath });
        options.extraArgs = args;
        return std::make_unique<XvncServer>(options, scratch.path());
    }

    SnapshotRun snapshot(int port)
    {
        return runSnapshot({ "--out", scratch.file("shot.png"), "--timeout", "20", "--fingerprint",
            certificate.fingerprint, "-passwd", passwordFile,
            "127.0.0.1:" + std::to_string(port) });
    }

    ScratchDir scratch;
    std::string passwordFile = scratch.file("server.passwd");
    TestCertificate certificate = makeSelfSignedCertificate(scratch.path(), "127.0.0.1");
};

// The default takes the strongest type offered; once that was encrypted, the relay's list of
// VNC Authentication alone is refused for that server, while a server never seen before gets
// the strongest type left.
TEST_F(DowngradeTest, AServerOnceEncryptedIsRefusedTheStrippedListAndANewOneGetsWhatIsLeft)
{
    auto server = startServer({ "-SecurityTypes", "X509Vnc,TLSVnc,VncAuth" });
    SecurityRelay relay(server->port());
    SnapshotRun run = snapshot(relay.port());
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(says(run.output, "(VeNCrypt X509Vnc)\n")) << run.output;

    relay.stripEncryption(true);
    run = snapshot(relay.port());
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_TRUE(says(run.output,
        "no longer offers an encrypted connection (it gave one before): "
        "VNC Authentication (2)"))
        << run.output;
    EXPECT_EQ(relay.choices(), (std::vector<uint8_t> { kVeNCrypt, 0 }))
        << "nothing chosen, nothing sent in the clear";

    // The same server behind another relay is another name: never seen, so not held.
    SecurityRelay other(server->port());
    other.stripEncryption(true);
    run = snapshot(other.port());
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(says(run.output, ": VNC authentication succeeded\n")) << run.output;
    EXPECT_EQ(other.choices(), std::vector<uint8_t> { kVncAuth });
}

// A live encrypted session cut on the way, with the encrypted types stripped from then on, is
// not reconnected without TLS: the TV says why instead.
TEST_F(DowngradeTest, ACutEncryptedSessionIsNotReconnectedWithoutEncryption)
{
    auto server = startServer({ "-SecurityTypes", "X509Vnc,TLSVnc,VncAuth" });
    SecurityRelay relay(server->port());
    const std::string target = "127.0.0.1:" + std::to_string(relay.port());
    std::filesystem::create_directories(scratch.file("config/cascade"));
    std::ofstream(scratch.file("config/cascade/settings.ini"))
        << "[" TREVALO_APP_ID "]\n"
        << "127.0.0.1;" << relay.port() << " certificate=" << certificate.fingerprint << "\n";
    XvfbDisplay tv(ScreenGeometry { 1280, 720, 24 }, scratch.path().string());
    ChildProcess trevalo({ .argv = { TREVALO, "-passwd", passwordFile, target },
        .env = { "DISPLAY=" + tv.name(), "XDG_CONFIG_HOME=" + scratch.file("config") },
        .stderrPath = scratch.file("trevalo.err") });
    ASSERT_TRUE(trevalo.waitForOutput("HandleRFBServerMessage returned.", 20s));

    relay.stripEncryption(true);
    relay.cutAll();
    ASSERT_TRUE(trevalo.waitForOutput("Reconnecting in", 20s)) << trevalo.output();
    std::string err;
    for (int i = 0; i < 200 && !says(err, "no longer offers"); ++i) {
        std::this_thread::sleep_for(50ms);
        std::ifstream in(scratch.file("trevalo.err"));
        err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    EXPECT_TRUE(says(err, "no longer offers an encrypted connection")) << err;
    EXPECT_EQ(relay.choices(), (std::vector<uint8_t> { kVeNCrypt, 0 }));
    EXPECT_TRUE(trevalo.running());
    runToEndOnDisplay(tv.name(), { "xdotool", "search", "--sync", "--name", "^Trevalo$" });
    movePointer(tv.name(), 640, 360);
    runToEndOnDisplay(tv.name(), { "xdotool", "key", "Escape" });
    EXPECT_EQ(trevalo.waitForExit(10s), 0);
}

// Answered in its own version, a TLS-only server with its login blacklist on never counts one
// of our connections as a failed login.
TEST_F(DowngradeTest, ConnectsInARowLeaveATlsOnlyServersBlacklistUntouched)
{
    auto server = startServer({ "-SecurityTypes", "X509None", "-UseBlacklist=1" });
    for (int i = 0; i < 20; ++i) {
        const SnapshotRun run = snapshot(server->port());
        ASSERT_EQ(run.status, 0) << "connect " << i << ":\n" << run.output;
    }
    std::ifstream log(scratch.file("Xvnc.log"));
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(says(text, "blacklist")) << text;
    EXPECT_FALSE(says(text, "Too many security failures")) << text;
}

} // namespace
