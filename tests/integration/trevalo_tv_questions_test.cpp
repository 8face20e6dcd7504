// The questions asked on the TV, end to end: started as the unit starts it (kiosk mode) with a
// terminal at hand, the password is still asked on the TV; a stored password that the server no
// longer takes is asked for again and remembered; a server restarted with a new certificate is
// asked about with both fingerprints and trusted anew. The real window under Xvfb, real key
// events, TigerVNC's Xvnc.
#include "CascadeSettings.h"
#include "VncPrefs.h"
#include "passwordlookup.h"
#include "pty_session.h"
#include "servername.h"
#include "test_certificate.h"
#include "test_delegate.h"
#include "trevalo_program.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using apptest::colorNear;

// The entry line of the password dialog, white, where no other panel is white.
bool passwordDialogShown(const CascadeBitmap& s)
{
    return colorNear(s.GetPixel(360, 245), 255, 255, 255);
}

size_t occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

class TvQuestionsTest : public trevalotest::TrevaloProgram {
protected:
    void startPasswordServer(const std::string& password)
    {
        const std::string file = scratch.file("server.passwd");
        writeVncPasswordFile(file, password);
        server = std::make_unique<XvncServer>(
            VncServerOptions { .screen = { 1024, 768, 24 }, .passwordFile = file },
            scratch.path().string());
    }

    // Until the output holds text count times, at most 20 s.
    bool waitForOutputCount(const std::string& text, size_t count)
    {
        for (int i = 0; i < 400; ++i) {
            if (occurrences(trevalo->output(), text) >= count)
                return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    static std::string storedPasswordOf(const std::string& name)
    {
        char clear[passwordLookupBufferSize] = {};
        return TestDelegate().storedPassword(name, clear) ? clear : "(none)";
    }
};

// The unit gives the viewer tty1 and kiosk mode: here a pseudo-terminal and -kiosk. The
// password is asked on the TV, and the terminal shows no prompt.
TEST_F(TvQuestionsTest, InKioskModeWithATerminalThePasswordIsAskedOnTheTv)
{
    startPasswordServer("123456");
    setenv("DISPLAY", tv->name().c_str(), 1);
    PtySession viewer = PtySession::program({ TREVALO, "-kiosk", server->target() });
    ASSERT_TRUE(viewer.waitFor("Asking for the password of", 20s)) << viewer.output();
    ASSERT_TRUE(passwordDialogShown(screenWhen(passwordDialogShown))) << "no password dialog";
    movePointer(tv->name(), 640, 360);
    press({ "1", "2", "3", "4", "5", "6", "F1" });
    EXPECT_TRUE(viewer.waitFor("Setup video scaler OK", 20s)) << viewer.output();
    EXPECT_EQ(viewer.output().find("Password:"), std::string::npos) << viewer.output();
    viewer.sendSignal(SIGTERM);
    EXPECT_EQ(viewer.finish(), 0) << viewer.output();
}

// The server's password changed: the stored one is refused, the dialog asks again, and the new
// one typed there is remembered (Remember stands on), so that the next start connects at once.
TEST_F(TvQuestionsTest, AStoredPasswordChangedOnTheServerIsAskedAgainAndRemembered)
{
    startPasswordServer("123456");
    const std::string old = scratch.file("old.passwd");
    writeVncPasswordFile(old, "654321");
    ChildProcess add(SpawnOptions {
        .argv = { TREVALO_SERVERS, "add", server->target(), "--password-file", old } });
    ASSERT_EQ(add.waitForExit(10s), 0) << add.output();

    startTrevalo({ server->target() }, true);
    ASSERT_TRUE(trevalo->waitForOutput("Asking again for the password of", 20s)) << stderrText();
    ASSERT_TRUE(passwordDialogShown(screenWhen(passwordDialogShown))) << "no password dialog";
    press({ "1", "2", "3", "4", "5", "6", "F1" });
    ASSERT_TRUE(trevalo->waitForOutput("Setup video scaler OK", 20s)) << stderrText();
    EXPECT_EQ(storedPasswordOf(server->target()), "123456");
    EXPECT_EQ(exitWithEscape(), 0);

    startTrevalo({ server->target() }, true);
    EXPECT_TRUE(trevalo->waitForOutput("Setup video scaler OK", 20s)) << stderrText();
    EXPECT_EQ(trevalo->output().find("Asking"), std::string::npos) << trevalo->output();
    EXPECT_EQ(exitWithEscape(), 0);
}

// Xvnc restarted on the same port with a new certificate: the viewer reconnects, asks about the
// change with both fingerprints, "Trust the new one" connects, and the store holds the new
// fingerprint.
TEST_F(TvQuestionsTest, AServerRestartedWithANewCertificateIsTrustedAnew)
{
    std::filesystem::create_directories(scratch.file("a"));
    std::filesystem::create_directories(scratch.file("b"));
    const TestCertificate first = makeSelfSignedCertificate(scratch.file("a"), "127.0.0.1");
    const TestCertificate second = makeSelfSignedCertificate(scratch.file("b"), "127.0.0.1");
    const auto startWith = [&](const TestCertificate& certificate, int port) {
        server = std::make_unique<XvncServer>(
            VncServerOptions { .screen = { 1024, 768, 24 },
                .extraArgs = { "-SecurityTypes", "X509None", "-X509Cert",
                    certificate.certificatePath, "-X509Key", certificate.keyPath },
                .rfbPort = port },
            scratch.path().string());
    };
    startWith(first, 0);
    const std::string target = server->target();
    const int port = server->port();
    storeServers({ target });
    CascadeSettings(VncPrefs::sectionName())
        .WriteStringValue(VncPrefs::certificateKey(storedServerName(target)), first.fingerprint);

    startTrevaloOnDesktop();
    server.reset(); // gone, and back with another certificate
    startWith(second, port);
    ASSERT_TRUE(trevalo->waitForOutput(
        "Asking on the TV whether to trust the changed certificate of " + target, 30s))
        << stderrText();
    // The dialog, over the reconnecting notice: Refuse first, Right to "Trust the new one".
    const auto dialogShown
        = [](const CascadeBitmap& s) { return colorNear(s.GetPixel(270, 200), 0, 0, 128); };
    ASSERT_TRUE(dialogShown(screenWhen(dialogShown))) << "no dialog";
    press({ "Right", "Return" });
    EXPECT_TRUE(waitForOutputCount("Setup video scaler OK", 2)) << stderrText();
    EXPECT_EQ(TestDelegate().trustedFingerprint(target), second.fingerprint);
    EXPECT_EQ(exitWithEscape(), 0);
}

} // namespace
