// The password asked on the TV: a second thread stands for the connecting one and waits in
// Request while the test, on the framework thread, types on the dialog's keyboard.
#include "PasswordDialog.h"
#include "ServerStore.h"
#include "TrevaloApp.h"
#include "test_engine.h"
#include "trevalo_app_harness.h"

#include <chrono>
#include <future>
#include <gtest/gtest.h>

namespace {

using apptest::AppHarness;

class PasswordDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        harness.start({ "127.0.0.1:" + std::to_string(apptest::closedPort()) });
    }

    PasswordDialog& passwords() { return harness.controller().passwordDialog(); }
    EntryDialog& dialog() { return passwords().Dialog(); }

    // Asks on a thread of its own, and runs the framework until the dialog shows.
    std::future<std::optional<PasswordAnswer>> ask(const std::string& server)
    {
        auto answer = std::async(std::launch::async,
            [this, server] { return passwords().Request(server, harness.app().ending()); });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!dialog().IsShown() && std::chrono::steady_clock::now() < deadline) {
            harness.app().RunUntilIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(dialog().IsShown());
        return answer;
    }

    void pressAll(std::initializer_list<unsigned long> keys)
    {
        for (unsigned long key : keys)
            harness.press(key);
    }

    AppHarness harness;
};

TEST_F(PasswordDialogTest, DoneGivesTheMaskedEntryAndTheRememberChoice)
{
    auto answer = ask("pc:1");
    // "1", "2" and "3" typed, "3" erased with the keyboard's Back key, Remember switched on.
    pressAll({ kRemoteSelect, kRemoteRight, kRemoteSelect, kRemoteRight, kRemoteSelect });
    EXPECT_EQ(dialog().ShownLine(), "***");
    harness.press(kRemoteRight);
    for (int i = 0; i < 5; ++i)
        harness.press(kRemoteDown);
    pressAll({ kRemoteSelect }); // Back, below "4" in the Space, Back, Done row
    EXPECT_EQ(dialog().ShownLine(), "**");
    pressAll({ kRemoteDown, kRemoteSelect }); // Remember, the last row
    EXPECT_TRUE(dialog().Remember());
    EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);

    harness.press(kRemoteKeyboard); // Done
    const std::optional<PasswordAnswer> given = answer.get();
    ASSERT_TRUE(given.has_value());
    EXPECT_EQ(given->password, "12");
    EXPECT_TRUE(given->remember);
    EXPECT_FALSE(dialog().IsShown());
    EXPECT_EQ(dialog().ShownLine(), "") << "the line is wiped";
}

TEST_F(PasswordDialogTest, BackCancelsAndTheNextRequestStartsEmpty)
{
    auto first = ask("pc:1");
    harness.press(kRemoteSelect);
    // Back erases what was typed; on the empty line it cancels.
    harness.press(kRemoteBack);
    EXPECT_TRUE(dialog().IsShown());
    EXPECT_EQ(dialog().ShownLine(), "");
    harness.press(kRemoteBack);
    EXPECT_FALSE(first.get().has_value());
    EXPECT_FALSE(dialog().IsShown());

    auto second = ask("pc:2");
    EXPECT_EQ(dialog().ShownLine(), "");
    EXPECT_FALSE(dialog().Remember());
    harness.press(kRemoteKeyboard);
    const std::optional<PasswordAnswer> given = second.get();
    ASSERT_TRUE(given.has_value());
    EXPECT_EQ(given->password, "");
    EXPECT_FALSE(given->remember);
}

// Exit on the dialog ends the application, and the waiting request gives up.
TEST_F(PasswordDialogTest, AWaitingRequestGivesUpWhenTheApplicationEnds)
{
    auto answer = ask("pc:1");
    harness.press(kRemoteExit);
    EXPECT_TRUE(harness.app().IsTerminating());
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_FALSE(answer.get().has_value());
    // Asked once the application is ending, it shows nothing and gives up at once.
    auto late = std::async(
        std::launch::async, [this] { return passwords().Request("pc:1", harness.app().ending()); });
    ASSERT_EQ(late.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_FALSE(late.get().has_value());
}

TEST_F(PasswordDialogTest, TheFrameworkThreadIsNeverMadeToWaitForItself)
{
    EXPECT_FALSE(passwords().Request("pc:1", harness.app().ending()).has_value());
    harness.app().RunUntilIdle();
    EXPECT_FALSE(dialog().IsShown());
}

// A remembered password is stored obfuscated, as trevalo-servers stores it, under the server's
// stored name, and the connection's lookup finds it.
TEST_F(PasswordDialogTest, RememberedPasswordIsStoredObfuscated)
{
    ASSERT_EQ(rememberPassword("pc:1", "secret"), "");
    CascadeString stored;
    ASSERT_TRUE(CascadeSettings(TREVALO_APP_ID).ReadStringValue("pc;1", stored));
    EXPECT_EQ(stored.str().find("secret"), std::string::npos);
    char clear[passwordLookupBufferSize] = {};
    EXPECT_TRUE(TestDelegate().storedPassword("pc:1", clear));
    EXPECT_STREQ(clear, "secret");
}

class PasswordDialogPlacementTest : public testing::TestWithParam<unsigned long> {
protected:
    void TearDown() override { CascadeScreen::SelectOutputResolution(1); }
};

// The dialog and its keyboard lie inside the screen on every output.
TEST_P(PasswordDialogPlacementTest, FitsTheScreen)
{
    ASSERT_TRUE(CascadeScreen::SelectOutputResolution(GetParam()));
    AppHarness harness;
    harness.start({ "127.0.0.1:" + std::to_string(apptest::closedPort()) });
    PasswordDialog& passwords = harness.controller().passwordDialog();
    auto answer = std::async(
        std::launch::async, [&] { return passwords.Request("pc:1", harness.app().ending()); });
    for (int i = 0; i < 5000 && !passwords.Dialog().IsShown(); ++i) {
        harness.app().RunUntilIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!passwords.Dialog().IsShown()) {
        harness.app().Terminate(0); // lets the request go
        FAIL() << "no dialog";
    }
    const CascadeDims screen = CascadeScreen().GetScreenDims();
    const CascadeRect whole(0, 0, screen.w, screen.h);
    const CascadeRect dialog = passwords.Dialog().GetRectAbsolute();
    EXPECT_EQ(dialog.Intersect(whole), dialog);
    const CascadeRect keyboard = passwords.Dialog().GetChildren().at(0)->GetRectAbsolute();
    EXPECT_EQ(keyboard.Intersect(dialog), keyboard);
    harness.press(kRemoteBack);
    EXPECT_FALSE(answer.get().has_value());
}

INSTANTIATE_TEST_SUITE_P(Outputs, PasswordDialogPlacementTest, testing::Values(0, 1, 2),
    [](const testing::TestParamInfo<unsigned long>& info) {
        return "Output" + std::to_string(info.param);
    });

} // namespace
