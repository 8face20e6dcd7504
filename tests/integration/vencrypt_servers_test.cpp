// trevalo-snapshot through VeNCrypt against TigerVNC's Xvnc on loopback: TLSVnc reached by the
// retry in RFB 3.8, X509Vnc with a certificate the test makes (trusted by a given or stored
// fingerprint, refused otherwise), and plain VNC Authentication chosen with protocol=3.8. Each
// picture must equal the server's own screenshot, pixel for pixel.
#include "scratch_dir.h"
#include "snapshot_runner.h"
#include "test_certificate.h"
#include "vnc_servers.h"
#include "xwd_capture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

constexpr ScreenGeometry kScreen { 400, 300, 24 };
// TigerVNC's Xvnc reduces an 8-bit channel v to the viewer's max as (v * max + 128) / 255.
constexpr uint32_t kXvncRoundingBias = 128;

class VeNCryptServersTest : public testing::Test {
protected:
    ScratchDir scratch;
    std::string passwordFile = scratch.file("server.passwd");
    std::string png = scratch.file("snapshot.png");

    void SetUp() override
    {
        setenv("XDG_CONFIG_HOME", scratch.file("config").c_str(), 1);
        writeVncPasswordFile(passwordFile, "opensesame");
    }
    void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }

    void writeSettings(const std::string& lines)
    {
        std::filesystem::create_directories(scratch.file("config/cascade"));
        std::ofstream(scratch.file("config/cascade/settings.ini")) << "[" TREVALO_APP_ID "]\n"
                                                                   << lines;
    }

    // Xvnc with the given security types, the password file, and the test desktop shown.
    std::unique_ptr<VncServer> start(const std::vector<std::string>& securityArgs)
    {
        VncServerOptions options { .screen = kScreen, .passwordFile = passwordFile };
        options.extraArgs = securityArgs;
        auto server = std::make_unique<XvncServer>(options, scratch.path());
        m_desktop = startTestDesktop(server->displayName());
        movePointer(server->displayName(), kScreen.width - 1, kScreen.height - 1);
        return server;
    }

    SnapshotRun snapshot(const VncServer& server, const std::vector<std::string>& extra = {})
    {
        std::vector<std::string> args
            = { "--out", png, "--idle", "1000", "--timeout", "30", "-passwd", passwordFile };
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(server.target());
        return runSnapshot(args);
    }

    void expectServersPicture(const VncServer& server)
    {
        const Rgb565Image expected
            = reduceToRgb565(captureDisplay(server.displayName()), kXvncRoundingBias);
        const ImageComparison comparison = compareImages(expected, readPngAsRgb565(png));
        EXPECT_EQ(comparison.differing, 0) << comparison.report;
    }

private:
    std::unique_ptr<ChildProcess> m_desktop;
};

bool says(const SnapshotRun& run, const std::string& text)
{
    return run.output.find(text) != std::string::npos;
}

// TLSVnc only: answered in its own 3.8 at once, Xvnc gives an encrypted session, and no
// connection in 3.3 ever counts against its blacklist.
TEST_F(VeNCryptServersTest, TlsVncIsReachedIn38AndShowsTheDesktop)
{
    std::unique_ptr<VncServer> server = start({ "-SecurityTypes", "TLSVnc" });
    const SnapshotRun run = snapshot(*server);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(says(run, ": connecting again")) << run.output;
    EXPECT_TRUE(says(run, "(VeNCrypt TLSVnc)\n")) << run.output;
    EXPECT_TRUE(says(run, ": VNC authentication succeeded\n")) << run.output;
    expectServersPicture(*server);
}

class X509ServerTest : public VeNCryptServersTest {
protected:
    TestCertificate certificate = makeSelfSignedCertificate(scratch.path(), "127.0.0.1");

    std::unique_ptr<VncServer> startX509()
    {
        return start({ "-SecurityTypes", "X509Vnc", "-X509Cert", certificate.certificatePath,
            "-X509Key", certificate.keyPath });
    }
};

// No one to ask: the certificate is refused with its fingerprint printed, then trusted when
// that fingerprint is given.
TEST_F(X509ServerTest, AGivenFingerprintIsTrustedAndNoneIsRefusedNamingIt)
{
    std::unique_ptr<VncServer> server = startX509();
    SnapshotRun run = snapshot(*server);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_TRUE(says(run, "give --fingerprint " + certificate.fingerprint)) << run.output;
    EXPECT_FALSE(std::filesystem::exists(png));

    run = snapshot(*server, { "--fingerprint", certificate.fingerprint });
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(says(run, "(VeNCrypt X509Vnc)\n")) << run.output;
    EXPECT_TRUE(says(run, ": VNC authentication succeeded\n")) << run.output;
    expectServersPicture(*server);
}

TEST_F(X509ServerTest, AStoredFingerprintIsTrustedAndAChangedOneRefused)
{
    std::unique_ptr<VncServer> server = startX509();
    // The store's form of the name: its last colon a semicolon.
    const std::string stored = "127.0.0.1;" + std::to_string(server->port());
    writeSettings(stored + " certificate=" + certificate.fingerprint + "\n");
    SnapshotRun run = snapshot(*server);
    ASSERT_EQ(run.status, 0) << run.output;
    expectServersPicture(*server);

    writeSettings(stored + " certificate=SHA256:00:11\n");
    std::filesystem::remove(png);
    // Even the right fingerprint given does not outweigh the stored one.
    run = snapshot(*server, { "--fingerprint", certificate.fingerprint });
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_TRUE(says(
        run, "has changed: trusted SHA256:00:11, now " + certificate.fingerprint + "; refusing"))
        << run.output;
    EXPECT_FALSE(std::filesystem::exists(png));
}

// Plain VNC Authentication in RFB 3.8, chosen in the settings, and security=tls refusing it.
TEST_F(VeNCryptServersTest, VncAuthIn38AndSecurityTlsRefusingIt)
{
    std::unique_ptr<VncServer> server = start({ "-SecurityTypes", "VncAuth" });
    writeSettings("protocol=3.8\n");
    SnapshotRun run = snapshot(*server);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(says(run, "using protocol version 3.8\n")) << run.output;
    EXPECT_TRUE(says(run, ": VNC authentication succeeded\n")) << run.output;
    expectServersPicture(*server);

    writeSettings("security=tls\n");
    std::filesystem::remove(png);
    run = snapshot(*server);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_TRUE(says(run, " offers no encrypted session (security=tls): VNC Authentication (2)\n"))
        << run.output;
}

} // namespace
