// The main window's start and lifecycle: the "-m" scan, the first connection, and every way
// the application ends.
#include "CascadeVideoPlane.h"
#include "ServerSelection.h"
#include "trevalo_app_harness.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <ostream>

namespace {

using apptest::AppHarness;
using apptest::keyEvent;
using apptest::pointerEvent;
using testing::HasSubstr;
using testing::Not;

struct ScanCase {
    std::vector<std::string> options;
    bool bMythTV; // the keymap current after the scan
    const char* keymapLine; // the keymap message printed, or null for none
};

// A readable, stable name for the case in test lists.
void PrintTo(const ScanCase& c, std::ostream* os)
{
    *os << "options";
    for (const std::string& option : c.options)
        *os << " " << option;
    if (c.options.empty())
        *os << " (none)";
}

class ArgumentScanTest : public testing::TestWithParam<ScanCase> { };

TEST_P(ArgumentScanTest, ChoosesTheKeymapBeforeConnecting)
{
    const ScanCase& c = GetParam();
    AppHarness harness;
    testing::internal::CaptureStdout();
    harness.startConnected(64, 48, c.options);
    const std::string out = testing::internal::GetCapturedStdout();

    EXPECT_THAT(out, HasSubstr(" Checking arg: 0\n"));
    if (c.keymapLine) {
        EXPECT_THAT(out, HasSubstr(c.keymapLine));
        EXPECT_LT(out.find("Setting keymap"), out.find("Connecting to server"));
    } else {
        EXPECT_THAT(out, Not(HasSubstr("Setting keymap")));
    }

    harness.takeInputEvents();
    harness.press(kRemoteSelect);
    const auto select = harness.takeInputEvents();
    if (c.bMythTV)
        EXPECT_EQ(select, (std::vector { keyEvent(0xFF0D, true), keyEvent(0xFF0D, false) }));
    else
        EXPECT_EQ(select, (std::vector { pointerEvent(32, 24, 1), pointerEvent(32, 24, 0) }));
}

INSTANTIATE_TEST_SUITE_P(Cases, ArgumentScanTest,
    testing::Values(ScanCase { {}, false, nullptr },
        ScanCase { { "-m", "MythTV" }, true, " -m found \nSetting keymap to MythTV\n" },
        ScanCase { { "-shared", "-m", "MythTV" }, true, "Setting keymap to MythTV\n" },
        // Only the first "-m" counts.
        ScanCase { { "-m", "MythTV", "-m", "Web" }, true, "Setting keymap to MythTV\n" },
        ScanCase { { "-m", "Web", "-m", "MythTV" }, false, "Setting keymap to Web\n" }));

TEST(TrevaloWindowTest, UnreachableServerShowsItsNoticeThenThePickerWithoutVideo)
{
    AppHarness harness;
    testing::internal::CaptureStdout();
    harness.start({ "127.0.0.1:" + std::to_string(apptest::closedPort()) });
    const std::string out = testing::internal::GetCapturedStdout();

    EXPECT_THAT(out, HasSubstr("Couldn't connect, asking for user input\n"));
    ServerSelection& picker = harness.picker();
    EXPECT_TRUE(harness.notice().IsActiveFocus());
    harness.press(kRemoteSelect);
    EXPECT_TRUE(picker.IsShown());
    EXPECT_TRUE(picker.IsActiveFocus());
    EXPECT_EQ(CascadeShownVideoPlane(), nullptr);
    EXPECT_EQ(harness.finish(), 0);
}

// Exit and a quit signal both end the loop; the vanishing window then stops the engine (the
// server sees the connection end) and joins the thread before the scaler memory goes.
TEST(TrevaloWindowTest, ExitAndQuitSignalStopInOrderWithStatusZero)
{
    for (bool bSignal : { false, true }) {
        SCOPED_TRACE(bSignal ? "quit signal" : "exit key");
        AppHarness harness;
        harness.startConnected(64, 48);
        ASSERT_NE(CascadeShownVideoPlane(), nullptr);
        harness.waitUntilUpdating();

        if (bSignal) {
            signal_quit(SIGTERM);
            harness.app().RunUntilIdle();
        } else {
            harness.press(kRemoteExit);
        }
        EXPECT_TRUE(harness.app().IsTerminating());
        testing::internal::CaptureStderr();
        EXPECT_EQ(harness.finish(), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(CascadeShownVideoPlane(), nullptr);
        EXPECT_TRUE(harness.server().waitForClientClose());
    }
}

// reconnect=false keeps the end that scripts rely on.
TEST(TrevaloWindowTest, LostConnectionWithoutReconnectEndsWithItsMessageAndStatusOne)
{
    AppHarness harness;
    harness.setViewerSetting("reconnect", "false");
    harness.startConnected(64, 48);
    harness.server().close();

    testing::internal::CaptureStderr();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!harness.app().IsTerminating() && std::chrono::steady_clock::now() < deadline) {
        harness.app().RunUntilIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(harness.finish(), 1);
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("Connection to server lost\n"));
}

} // namespace
