// "Trust this server?" on the TV: a second thread stands for the connecting one and asks, as
// the engine's trust on first use does, while the test answers with the remote on the
// framework thread.
#include "TrevaloApp.h"
#include "TrustDialog.h"
#include "certificate_trust.h"
#include "test_engine.h"
#include "trevalo_app_harness.h"

#include <chrono>
#include <future>
#include <gtest/gtest.h>

namespace {

using apptest::AppHarness;

const std::string kFingerprint = "SHA256:"
                                 "00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF:"
                                 "F0:E1:D2:C3:B4:A5:96:87:78:69:5A:4B:3C:2D:1E:0F";
const std::string kProblem = "The certificate is NOT trusted. The certificate issuer is unknown.";

class TrustDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        harness.start({ "127.0.0.1:" + std::to_string(apptest::closedPort()) });
    }

    TrustDialog& dialog() { return harness.controller().trustDialog(); }

    // The engine's trust on first use for server, asking the TV's dialog as the application
    // does, on the calling thread.
    bool engineTrusts(const std::string& server)
    {
        TestEngine engine({}, { "", 0, server });
        engine.delegate.trust = [this](const std::string& named, const std::string& fingerprint,
                                    const std::string& problem) {
            return dialog().Request(named, fingerprint, problem, harness.app().ending());
        };
        return bool(trustUncheckedCertificate(engine.s(), kFingerprint, kProblem));
    }

    // Asks through the engine's own path on a thread of its own, and runs the framework until
    // the dialog shows.
    std::future<bool> askAbout(const std::string& server)
    {
        auto trusted
            = std::async(std::launch::async, [this, server] { return engineTrusts(server); });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!dialog().IsShown() && std::chrono::steady_clock::now() < deadline) {
            harness.app().RunUntilIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(dialog().IsShown());
        return trusted;
    }

    static bool stored(const char* server, std::string* fingerprint = nullptr)
    {
        const std::string found = TestDelegate().trustedFingerprint(server);
        if (fingerprint)
            *fingerprint = found;
        return !found.empty();
    }

    AppHarness harness;
};

TEST_F(TrustDialogTest, ShowsTheServerWhyAndTheWholeFingerprintWithRefuseFirst)
{
    auto trusted = askAbout("pc:1");
    const std::vector<std::string> expected = {
        "The certificate of pc:1 is not trusted:",
        plainCertificateProblems(kProblem).at(0),
        "SHA-256 fingerprint:",
        "SHA256:00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF:",
        "F0:E1:D2:C3:B4:A5:96:87:78:69:5A:4B:3C:2D:1E:0F",
    };
    EXPECT_EQ(dialog().Question().title, "Trust this server?");
    EXPECT_EQ(dialog().Question().lines, expected);
    EXPECT_FALSE(dialog().TrustHighlighted());
    harness.press(kRemoteSelect);
    EXPECT_FALSE(trusted.get());
    EXPECT_FALSE(dialog().IsShown());
    EXPECT_FALSE(stored("pc:1")) << "a refusal stores nothing";
}

TEST_F(TrustDialogTest, TrustStoresTheFingerprintAndIsNotAskedAgain)
{
    auto trusted = askAbout("pc:1");
    harness.press(kRemoteRight);
    EXPECT_TRUE(dialog().TrustHighlighted());
    harness.press(kRemoteSelect);
    EXPECT_TRUE(trusted.get());
    EXPECT_FALSE(dialog().IsShown());
    std::string fingerprint;
    ASSERT_TRUE(stored("pc:1", &fingerprint));
    EXPECT_EQ(fingerprint, kFingerprint);
    // The same certificate again goes through without a question.
    EXPECT_TRUE(std::async(std::launch::async, [this] { return engineTrusts("pc:1"); }).get());
}

TEST_F(TrustDialogTest, BackAndTheApplicationEndingRefuse)
{
    auto backed = askAbout("pc:1");
    harness.press(kRemoteRight);
    harness.press(kRemoteBack);
    EXPECT_FALSE(backed.get());

    auto ended = askAbout("pc:2");
    harness.press(kRemoteExit);
    EXPECT_TRUE(harness.app().IsTerminating());
    ASSERT_EQ(ended.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_FALSE(ended.get());
    EXPECT_FALSE(stored("pc:1"));
    EXPECT_FALSE(stored("pc:2"));
}

// GnuTLS's words become a sentence for each check that failed; words it does not know, one that
// says the certificate cannot be checked.
TEST(PlainCertificateProblemsTest, EachFailedCheckInPlainWords)
{
    const std::vector<std::string> plain = plainCertificateProblems(
        "The certificate is NOT trusted. The certificate issuer is unknown. The name in the "
        "certificate does not match the expected. The certificate chain uses expired "
        "certificate.");
    ASSERT_EQ(plain.size(), 3u);
    EXPECT_EQ(plain[0].find("Nobody this TV knows vouches for it"), 0u);
    EXPECT_EQ(plain[1], "It is made out to another name than the server's address.");
    EXPECT_EQ(plain[2], "It has expired.");
    EXPECT_EQ(plainCertificateProblems("Something new."),
        std::vector<std::string> {
            "It cannot be checked against the certificates this TV trusts." });
}

// A changed certificate shows both fingerprints, Refuse first; the trusting choice says what
// it does.
TEST_F(TrustDialogTest, AChangedCertificateShowsBothFingerprintsAndTrustsTheNewOneOnRequest)
{
    const std::string before = "SHA256:AA:BB";
    for (bool bTrust : { false, true }) {
        auto answer = std::async(std::launch::async, [&] {
            return dialog().RequestChange("pc:1", before, kFingerprint, harness.app().ending());
        });
        for (int i = 0; i < 5000 && !dialog().IsShown(); ++i) {
            harness.app().RunUntilIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(dialog().IsShown());
        const TrustQuestion& question = dialog().Question();
        EXPECT_EQ(question.title, "The certificate of pc:1 has changed");
        EXPECT_EQ(question.trustLabel, "Trust the new one");
        const std::vector<std::string> tail(question.lines.end() - 5, question.lines.end());
        EXPECT_EQ(tail,
            (std::vector<std::string> { "Trusted before:", before,
                "Now:", kFingerprint.substr(0, 55), kFingerprint.substr(55) }));
        EXPECT_FALSE(dialog().TrustHighlighted());
        if (bTrust)
            harness.press(kRemoteRight);
        harness.press(kRemoteSelect);
        EXPECT_EQ(
            answer.get(), bTrust ? CertificateAnswer::TrustAlways : CertificateAnswer::Refuse);
    }
}

// On the framework thread a request would wait for itself: it refuses at once, showing nothing
// (the session never asks from there: it runs on a thread of its own).
TEST_F(TrustDialogTest, TheFrameworkThreadIsNeverMadeToWaitForItself)
{
    EXPECT_FALSE(dialog().CanAskFromHere());
    EXPECT_EQ(dialog().Request("pc:1", kFingerprint, kProblem, harness.app().ending()),
        CertificateAnswer::Refuse);
    harness.app().RunUntilIdle();
    EXPECT_FALSE(dialog().IsShown());
}

class TrustDialogPlacementTest : public testing::TestWithParam<unsigned long> {
protected:
    void TearDown() override { CascadeScreen::SelectOutputResolution(1); }
};

// The dialog lies inside the screen on every output, a long reason wrapped.
TEST_P(TrustDialogPlacementTest, FitsTheScreen)
{
    ASSERT_TRUE(CascadeScreen::SelectOutputResolution(GetParam()));
    AppHarness harness;
    harness.start({ "127.0.0.1:" + std::to_string(apptest::closedPort()) });
    TrustDialog& dialog = harness.controller().trustDialog();
    const std::string problem = "The certificate is NOT trusted. The certificate issuer is "
                                "unknown. The name in the certificate does not match the "
                                "expected. The certificate chain uses expired certificate.";
    auto answer = std::async(std::launch::async,
        [&] { return dialog.Request("pc:1", kFingerprint, problem, harness.app().ending()); });
    for (int i = 0; i < 5000 && !dialog.IsShown(); ++i) {
        harness.app().RunUntilIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!dialog.IsShown()) {
        harness.app().Terminate(0); // lets the request go
        FAIL() << "no dialog";
    }
    const CascadeRect safe = CascadeScreen().GetSafeRect();
    const CascadeRect rect = dialog.GetRectAbsolute();
    EXPECT_EQ(rect.Intersect(safe), rect);
    harness.press(kRemoteBack);
    EXPECT_EQ(answer.get(), CertificateAnswer::Refuse);
}

INSTANTIATE_TEST_SUITE_P(Outputs, TrustDialogPlacementTest, testing::Values(0, 1, 2),
    [](const testing::TestParamInfo<unsigned long>& info) {
        return "Output" + std::to_string(info.param);
    });

} // namespace
