// Switching keymaps with the remote: each press of the keymap button moves to the next one in
// name order, wrapping after the last.
#include "trevalo_app_harness.h"

#include <gtest/gtest.h>

namespace {

using apptest::AppHarness;
using apptest::keyEvent;
using apptest::pointerEvent;

// What Select sends tells the keymaps apart: a click under "Web", Return under "MythTV".
bool selectSendsReturn(AppHarness& harness)
{
    harness.takeInputEvents();
    harness.press(kRemoteSelect);
    const auto events = harness.takeInputEvents();
    if (events == std::vector { keyEvent(0xFF0D, true), keyEvent(0xFF0D, false) })
        return true;
    EXPECT_EQ(events, (std::vector { pointerEvent(32, 24, 1), pointerEvent(32, 24, 0) }));
    return false;
}

TEST(TrevaloWindowKeymapsTest, KeymapButtonCyclesFromWebThroughMythTV)
{
    AppHarness harness;
    harness.startConnected(64, 48);
    EXPECT_FALSE(selectSendsReturn(harness));
    harness.press(kRemoteKeymap);
    EXPECT_TRUE(selectSendsReturn(harness));
    harness.press(kRemoteKeymap);
    EXPECT_FALSE(selectSendsReturn(harness));
}

TEST(TrevaloWindowKeymapsTest, CycleAfterChoosingMythTVWrapsBackToIt)
{
    AppHarness harness;
    testing::internal::CaptureStdout();
    harness.startConnected(64, 48, { "-m", "MythTV" });
    harness.press(kRemoteKeymap);
    harness.press(kRemoteKeymap);
    // Only the choice on the command line is announced; the button switches silently.
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("Setting keymap"), out.rfind("Setting keymap"));
    EXPECT_TRUE(selectSendsReturn(harness));
    harness.press(kRemoteKeymap);
    EXPECT_FALSE(selectSendsReturn(harness));
}

} // namespace
