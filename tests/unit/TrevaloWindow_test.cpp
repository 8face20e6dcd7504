// The main window's start and lifecycle: the "-m" scan, the first connection, and every way
// the application ends.
#include "CascadeVideoPlane.h"
#include "ServerSelection.h"
#include "trevalo_app_harness.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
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

// The encodings of the first SetEncodings message in what a server received after the client's
// set-up; the messages before it (a pointer event that waited in the outbox, SetPixelFormat)
// are stepped over.
std::vector<uint32_t> offeredEncodings(const std::string& received)
{
    auto byte = [&](size_t i) { return uint32_t(uint8_t(received[i])); };
    auto u32 = [&](size_t i) {
        return byte(i) << 24 | byte(i + 1) << 16 | byte(i + 2) << 8 | byte(i + 3);
    };
    // The lengths of the messages that may come first, by type.
    const std::map<uint32_t, size_t> lengths = { { 0, 20 }, { 3, 10 }, { 4, 8 }, { 5, 6 } };
    for (size_t at = clientSetupBytes; at + 4 <= received.size();) {
        if (byte(at) == 2) {
            std::vector<uint32_t> encodings(byte(at + 2) << 8 | byte(at + 3));
            for (size_t i = 0; i < encodings.size() && at + 8 + 4 * i <= received.size(); ++i)
                encodings[i] = u32(at + 4 + 4 * i);
            return encodings;
        }
        const auto length = lengths.find(byte(at));
        if (length == lengths.end())
            break;
        at += length->second;
    }
    return {};
}

// The stored tight, quality and zrle settings reach the session's encoding list, here on this
// machine, where without them neither Tight nor ZRLE nor a JPEG quality is offered.
TEST(TrevaloWindowTest, TheStoredTightQualityAndZrleSettingsShapeTheEncodingList)
{
    struct Case {
        const char* name;
        const char* tight;
        const char* quality;
        const char* zrle;
        std::vector<uint32_t> first; // the list's first entries
        std::vector<uint32_t> last; // its last entries
    };
    const Case cases[] = {
        { "tight, quality 3", "true", "3", "false", { 7, 0 },
            { 0xFFFFFF20, 0xFFFFFF06, 0xFFFFFFE3 } },
        { "tight, lossless, zrle", "true", "lossless", "true", { 7, 16, 0 },
            { 0xFFFFFF20, 0xFFFFFF06 } },
        { "none of them", "auto", "9", "auto", { 0, 1 }, { 0xFFFFFF21, 0xFFFFFF11 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppHarness harness;
        harness.setViewerSetting("tight", c.tight);
        harness.setViewerSetting("quality", c.quality);
        harness.setViewerSetting("zrle", c.zrle);
        harness.startConnected(64, 48);
        harness.waitUntilUpdating();
        const std::vector<uint32_t> offered = offeredEncodings(harness.server().received());
        ASSERT_GE(offered.size(), c.first.size() + c.last.size());
        EXPECT_EQ(std::vector<uint32_t>(offered.begin(), offered.begin() + long(c.first.size())),
            c.first);
        EXPECT_EQ(
            std::vector<uint32_t>(offered.end() - long(c.last.size()), offered.end()), c.last);
        harness.press(kRemoteExit);
        testing::internal::CaptureStderr();
        EXPECT_EQ(harness.finish(), 0);
        testing::internal::GetCapturedStderr();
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
