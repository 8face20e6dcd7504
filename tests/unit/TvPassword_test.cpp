// The password asked on the TV when a server wants one that is neither given nor stored and
// there is no terminal: typed on the dialog's keyboard, it connects; Remember stores it once
// the server has taken it; Back goes to the picker; a quit signal gives up. Headless backend,
// fake servers; the test process leaves its terminal for a session of its own.
#include "CascadeVideoPlane.h"
#include "NoticeWindow.h"
#include "ServerSelection.h"
#include "ServerStore.h"
#include "passwordlookup.h"
#include "passwordprompt.h"
#include "servername.h"
#include "test_engine.h"
#include "trevalo_app_harness.h"
#include "vncauth.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using apptest::AppHarness;
using testing::HasSubstr;
using testing::Not;

const std::string challenge(16, 'c');

std::string responseFor(const char* password)
{
    unsigned char bytes[16];
    std::memcpy(bytes, challenge.data(), sizeof bytes);
    vncEncryptBytes(bytes, password);
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// The application without a terminal, asking on the TV; standard error is kept from the test's.
class TvQuestionTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A new session has no controlling terminal, as under a launcher or a service.
        if (HaveTerminal())
            setsid();
        if (HaveTerminal())
            GTEST_SKIP() << "cannot leave the terminal (the process leads its group)";
        testing::internal::CaptureStderr();
        bCapturing = true;
    }
    void TearDown() override
    {
        if (bCapturing)
            takeErrors();
    }

    std::string takeErrors()
    {
        bCapturing = false;
        return testing::internal::GetCapturedStderr();
    }

    EntryDialog& dialog() { return harness.controller().passwordDialog().Dialog(); }

    // Runs the loop until done() holds (something another thread reports), at most 10 s.
    void runUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(2ms);
            harness.app().RunUntilIdle();
        }
        EXPECT_TRUE(done());
    }

    FakeServer server;
    const std::string target = AppHarness::target(server);
    AppHarness harness;
    bool bCapturing = false;
};

class TvPasswordTest : public TvQuestionTest {
protected:
    void SetUp() override
    {
        TvQuestionTest::SetUp();
        if (IsSkipped())
            return;
        server.send("RFB 003.003\n").expect(12).send(be32(2) + challenge);
        harness.start({ target }, false);
        runUntil([this] { return dialog().IsShown(); });
    }

    // Types "12" on the dialog's keyboard; with remember, switches Remember on too.
    void typePassword(bool remember)
    {
        for (unsigned long key : { kRemoteSelect, kRemoteRight, kRemoteSelect })
            harness.pressOnly(key);
        if (remember) {
            // From "2" to "4", down to the Space, Back, Done row and below it to Remember.
            for (int i = 0; i < 2; ++i)
                harness.pressOnly(kRemoteRight);
            for (int i = 0; i < 6; ++i)
                harness.pressOnly(kRemoteDown);
            harness.pressOnly(kRemoteSelect);
        }
        EXPECT_EQ(dialog().ShownLine(), "**");
        EXPECT_EQ(dialog().Remember(), remember);
    }

    bool stored() const { return ServerStore().hasPassword(storedServerName(target)); }
};

// The dialog asks while the attempt's notice still stands: it is drawn over that notice. Both
// panels are blue, the dialog's the lighter; where they overlap, the one on top gives the
// colour.
TEST_F(TvPasswordTest, TheDialogStandsOverTheConnectingNotice)
{
    const NoticeWindow& notice = harness.notice();
    ASSERT_TRUE(notice.IsShown());
    const CascadeRect both = notice.GetRectAbsolute().Intersect(dialog().GetRectAbsolute());
    ASSERT_FALSE(both.IsEmpty());
    const CascadeColor corner = harness.backend().ComposeFrame().GetPixel(both.x + 2, both.y + 2);
    EXPECT_GT(int(corner.Blue()), 110) << "the dialog's lighter blue lies on top";
}

TEST_F(TvPasswordTest, TypedPasswordConnectsAndRememberStoresItOnceAccepted)
{
    typePassword(true);
    server.expect(16).send(be32(0)).expect(1).send(serverInit(64, 48, 4) + "desk");
    harness.pressOnly(kRemoteKeyboard); // Done
    runUntil([] { return CascadeShownVideoPlane() != nullptr; });
    EXPECT_FALSE(dialog().IsShown());
    EXPECT_EQ(server.received().substr(12, 16), responseFor("12"));
    EXPECT_TRUE(stored());
    char clear[passwordLookupBufferSize] = {};
    EXPECT_TRUE(TestDelegate().storedPassword(target, clear));
    EXPECT_STREQ(clear, "12");
    EXPECT_EQ(harness.finish(), 0);
}

// A password to remember that the store cannot take (a read-only file) is said on the TV, and
// the session goes on.
TEST_F(TvPasswordTest, APasswordThatCannotBeSavedIsSaidOnTheTv)
{
    typePassword(true);
    const std::filesystem::path store = CascadeSettings::StorePath();
    std::filesystem::create_directories(store.parent_path());
    std::ofstream(store) << "[" TREVALO_APP_ID "]\n";
    std::filesystem::permissions(store, std::filesystem::perms::owner_read);
    server.expect(16).send(be32(0)).expect(1).send(serverInit(64, 48, 4) + "desk");
    harness.pressOnly(kRemoteKeyboard); // Done
    runUntil([] { return CascadeShownVideoPlane() != nullptr; });
    const NoticeWindow& cue = harness.controller().cue();
    EXPECT_TRUE(cue.IsShown());
    EXPECT_EQ(cue.GetContent().title, "Not saved");
    EXPECT_THAT(cue.GetContent().text.str(),
        HasSubstr("The password for " + target + " could not be saved: the settings file"));
    EXPECT_THAT(cue.GetContent().text.str(), HasSubstr("is read-only."));
    EXPECT_FALSE(stored());
    EXPECT_EQ(harness.finish(), 0);
}

TEST_F(TvPasswordTest, ARefusedPasswordIsNotRemembered)
{
    typePassword(true);
    server.expect(16).send(be32(1));
    harness.pressOnly(kRemoteKeyboard);
    runUntil([this] { return !harness.isConnecting(); });
    EXPECT_THAT(harness.notice().GetContent().title.str(), HasSubstr("Wrong password"));
    EXPECT_FALSE(stored());
    EXPECT_EQ(harness.finish(), 0);
}

// Back on the dialog cancels the attempt: the picker, no notice, nothing sent, no failure told.
TEST_F(TvPasswordTest, BackCancelsToThePickerQuietly)
{
    typePassword(false);
    // Two Backs erase what was typed, the third cancels.
    for (int i = 0; i < 3; ++i)
        harness.pressOnly(kRemoteBack);
    runUntil([this] { return harness.picker().IsActiveFocus(); });
    EXPECT_FALSE(dialog().IsShown());
    EXPECT_FALSE(harness.notice().IsShown());
    EXPECT_TRUE(server.waitForClientClose());
    EXPECT_EQ(server.received().size(), 12u);
    EXPECT_EQ(harness.finish(), 0);
    EXPECT_THAT(takeErrors(), Not(HasSubstr("Reading password failed")));
}

// A quit signal while the dialog waits ends the program with status 0 and no failure told.
TEST_F(TvPasswordTest, AQuitSignalGivesUpQuietly)
{
    quit_requested = true;
    runUntil([this] { return harness.app().IsTerminating(); });
    EXPECT_EQ(harness.finish(), 0);
    EXPECT_FALSE(stored());
    EXPECT_THAT(takeErrors(), Not(HasSubstr("Reading password failed")));
}

// A stored password that the server no longer takes: the dialog asks again, saying so, with
// Remember on; the new one, once taken, replaces the stored one. Each refused attempt is a
// connection of its own to the fake server.
class StoredPasswordRefusedTest : public TvQuestionTest {
protected:
    void SetUp() override
    {
        TvQuestionTest::SetUp();
        if (!IsSkipped()) {
            ASSERT_TRUE(ServerStore().add(target, "old"));
        }
    }

    // One attempt whose password the server refuses, then the next client.
    void refuseOnce()
    {
        server.send("RFB 003.003\n")
            .expect(12)
            .send(be32(2) + challenge)
            .expect(16)
            .send(be32(1))
            .acceptNext();
    }

    // Waits for the dialog asking again, and types "9" with the remote's number key.
    void answerWithNine()
    {
        runUntil([this] { return dialog().IsShown(); });
        harness.pressOnly(kRemoteDigit9);
        harness.pressOnly(kRemoteKeyboard); // Done
        runUntil([this] { return !dialog().IsShown(); });
    }
};

TEST_F(StoredPasswordRefusedTest, TheDialogAsksAgainAndTheNewOneReplacesTheStoredOne)
{
    refuseOnce();
    server.send("RFB 003.003\n").expect(12).send(be32(2) + challenge);
    harness.start({ target }, false);
    runUntil([this] { return dialog().IsShown(); });
    EXPECT_EQ(dialog().Message().str(), "The stored password was not accepted");
    EXPECT_TRUE(dialog().Remember()) << "the stored one is to be replaced";
    server.expect(16).send(be32(0)).expect(1).send(serverInit(64, 48, 4) + "desk");
    answerWithNine();
    runUntil([] { return CascadeShownVideoPlane() != nullptr; });
    EXPECT_EQ(server.received().substr(12 + 16 + 12, 16), responseFor("9"));
    char clear[passwordLookupBufferSize] = {};
    EXPECT_TRUE(TestDelegate().storedPassword(target, clear));
    EXPECT_STREQ(clear, "9");
    EXPECT_EQ(harness.finish(), 0);
}

// Three refusals in a row: the stored password and two typed ones. Then the notice, which
// leads to the picker, and the stored password stays as it was.
TEST_F(StoredPasswordRefusedTest, AfterThreeRefusalsTheNoticeAndThePicker)
{
    for (int i = 0; i < 3; ++i)
        refuseOnce();
    harness.start({ target }, false);
    answerWithNine();
    runUntil([this] { return dialog().IsShown(); });
    EXPECT_EQ(dialog().Message().str(), "The password was not accepted");
    harness.pressOnly(kRemoteDigit9);
    harness.pressOnly(kRemoteKeyboard);
    runUntil([this] { return harness.notice().IsShown() && !harness.isConnecting(); });
    EXPECT_THAT(harness.notice().GetContent().title.str(), HasSubstr("Wrong password"));
    harness.press(kRemoteSelect);
    EXPECT_TRUE(harness.picker().IsActiveFocus());
    char clear[passwordLookupBufferSize] = {};
    EXPECT_TRUE(TestDelegate().storedPassword(target, clear));
    EXPECT_STREQ(clear, "old");
    EXPECT_EQ(harness.finish(), 0);
}

// Back on the dialog that asks again leads to the picker.
TEST_F(StoredPasswordRefusedTest, BackOnTheDialogGoesToThePicker)
{
    refuseOnce();
    server.send("RFB 003.003\n").expect(12).send(be32(2) + challenge);
    harness.start({ target }, false);
    runUntil([this] { return dialog().IsShown(); });
    harness.pressOnly(kRemoteBack);
    runUntil([this] { return harness.picker().IsActiveFocus(); });
    EXPECT_FALSE(harness.notice().IsShown());
    EXPECT_EQ(harness.finish(), 0);
}

} // namespace
