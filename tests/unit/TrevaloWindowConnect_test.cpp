// The main window's connect flow on the headless backend against fake servers: the connecting
// notice and its cancel, a notice for each failure that leads back to the picker, the notices
// of the picker, reconnecting after a lost connection on the application's clock, and the
// keymap cue.
#include "CascadeVideoPlane.h"
#include "ConnectNotices.h"
#include "ServerSelection.h"
#include "trevalo_app_harness.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <ostream>

namespace {

using namespace std::chrono_literals;
using apptest::AppHarness;
using testing::HasSubstr;

const std::string rfb33 = "RFB 003.003\n";
const std::string rfb38 = "RFB 003.008\n";

std::string title(const NoticeWindow& notice)
{
    return notice.GetContent().title.str();
}

std::string text(const NoticeWindow& notice)
{
    return notice.GetContent().text.str();
}

// Runs the loop until done() holds (something another thread reports), at most 10 s.
void runUntil(AppHarness& harness, const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(2ms);
        harness.app().RunUntilIdle();
    }
    EXPECT_TRUE(done());
}

struct FailureCase {
    const char* name;
    std::function<void(FakeServer&)> script; // null: the port refuses
    const char* title; // a part of the title, which names the server too
    const char* text; // a part of the text
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

class FailureNoticeTest : public testing::TestWithParam<FailureCase> { };

// Picked from the picker, a server that fails shows its notice; Select and Back both bring the
// picker back on that server.
TEST_P(FailureNoticeTest, NamesTheServerAndLeadsBackToThePickerOnIt)
{
    const FailureCase& c = GetParam();
    std::optional<FakeServer> server;
    std::string name;
    if (c.script) {
        server.emplace();
        c.script(*server);
        name = AppHarness::target(*server);
    } else {
        name = "127.0.0.1:" + std::to_string(apptest::closedPort());
    }
    AppHarness harness({ "first:1", name });
    testing::internal::CaptureStdout();
    harness.start({});
    ServerSelection& picker = harness.picker();
    ASSERT_TRUE(picker.IsActiveFocus()) << "started without a server: the picker, no notice";
    for (unsigned long dismiss : { kRemoteSelect, kRemoteBack }) {
        harness.press(kRemoteRight);
        ASSERT_EQ(picker.GetCurrentChoiceIndex(), 1u);
        harness.press(kRemoteSelect);
        const NoticeWindow& notice = harness.notice();
        EXPECT_TRUE(notice.IsActiveFocus());
        EXPECT_THAT(title(notice), HasSubstr(c.title));
        EXPECT_THAT(title(notice), HasSubstr(name));
        EXPECT_THAT(text(notice), HasSubstr(c.text));
        // Other keys do nothing while it is up.
        harness.press(kRemoteRight);
        EXPECT_TRUE(notice.IsActiveFocus());

        harness.press(dismiss);
        EXPECT_FALSE(notice.IsShown());
        EXPECT_TRUE(picker.IsActiveFocus());
        EXPECT_EQ(picker.GetCurrentChoiceIndex(), 1u);
        EXPECT_EQ(CascadeShownVideoPlane(), nullptr);
        harness.press(kRemoteLeft);
        // A fake server takes one client: Back is tried on the refusing port alone.
        if (server)
            break;
    }
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(harness.finish(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, FailureNoticeTest,
    testing::Values(FailureCase { "refused", nullptr, "Cannot reach", "Connection refused." },
        FailureCase { "not VNC",
            [](FakeServer& s) { s.send("HTTP/1.1 400 Bad Request\r\n\r\n").close(); },
            "is not a VNC server, or it turned Trevalo away", "does not answer as a VNC server" },
        FailureCase { "server reason",
            [](FakeServer& s) { s.send(rfb33).expect(12).send(be32(0) + be32(4) + "Busy"); },
            "refused the connection", "It says: Busy" },
        FailureCase { "VeNCrypt", [](FakeServer& s) { s.send(rfb33).expect(12).send(be32(19)); },
            "a security type Trevalo does not speak", "VeNCrypt (number 19)" },
        // A newer server that turns 3.3 away is asked again in 3.8, and its refusal is shown.
        FailureCase { "3.8 types",
            [](FakeServer& s) {
                // Nor in 3.3, where Trevalo tries once more: the 3.8 list is what the TV says.
                s.send(rfb38).expect(12).send("\x01\x1e").acceptNext();
                s.send(rfb38).expect(12).send(be32(30));
            },
            "a security type Trevalo does not speak",
            "It offers only security types Trevalo does not speak: Apple Remote Desktop (30)." },
        // VeNCrypt's TLSNone agreed on, then the server answers the TLS hello with no TLS.
        FailureCase { "TLS handshake",
            [](FakeServer& s) {
                s.send(rfb38).expect(12).send("\x01\x13");
                s.expect(1).send(std::string("\x00\x02", 2)).expect(2);
                s.send(std::string("\x00\x01", 2) + be32(257)).expect(4).send("\x01");
                s.expect(5).send("no TLS here\n").close();
            },
            "No secure connection to", "The TLS handshake failed." }));

// A server that takes the connection and then says nothing until the set-up gives up is one
// that does not answer, not one that is no VNC server.
TEST(FailureNoticeWordsTest, ASilentServerDoesNotAnswer)
{
    const NoticeWindow::Content notice
        = failureNotice({ ConnectFailure::Silent, "It did not answer within 30 s." }, "pc:1");
    EXPECT_EQ(notice.title, "pc:1 does not answer");
    EXPECT_EQ(notice.text, "It did not answer within 30 s.");
    EXPECT_TRUE(worthRetrying(ConnectFailure::Silent)) << "a busy server may answer later";
}

// While it connects the TV says so: the picker is gone from the first frame after Select, the
// spinner turns on the application's clock, and Back cancels back to the picker quietly.
TEST(ConnectingTest, ShowsTheNoticeAtOnceAndBackCancelsToThePicker)
{
    FakeServer silent; // accepts and never answers
    const std::string name = AppHarness::target(silent);
    AppHarness harness({ name });
    harness.start({});
    ServerSelection& picker = harness.picker();
    const uint32_t presented = harness.backend().GetPresentCount();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    harness.pressOnly(kRemoteSelect);

    EXPECT_GT(harness.backend().GetPresentCount(), presented);
    const CascadeBitmap frame = harness.backend().ComposeFrame();
    EXPECT_TRUE(apptest::colorNear(frame.GetPixel(295, 535), 0, 0, 0)) << "the picker shows";
    const NoticeWindow& notice = harness.notice();
    EXPECT_EQ(title(notice), "Connecting to " + name + "\u2026");
    EXPECT_TRUE(notice.GetContent().bSpinner);
    EXPECT_TRUE(harness.isConnecting());
    ASSERT_TRUE(silent.waitForClient());
    const uint32_t beforeStep = harness.backend().GetPresentCount();
    harness.advanceAppClock(NoticeWindow::kSpinnerStep, false);
    EXPECT_GT(harness.backend().GetPresentCount(), beforeStep) << "the spinner stands still";

    harness.pressOnly(kRemoteBack);
    EXPECT_FALSE(harness.isConnecting());
    EXPECT_TRUE(picker.IsActiveFocus());
    EXPECT_TRUE(silent.waitForClientClose());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(harness.finish(), 0);
}

// Exit and a quit signal end a connecting program at once with status 0 and no diagnostics.
TEST(ConnectingTest, ExitAndQuitSignalEndItAtOnceQuietly)
{
    for (bool bSignal : { false, true }) {
        SCOPED_TRACE(bSignal ? "quit signal" : "exit key");
        FakeServer silent;
        AppHarness harness;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        harness.start({ AppHarness::target(silent) }, false);
        ASSERT_TRUE(harness.isConnecting());
        ASSERT_TRUE(silent.waitForClient());
        const auto asked = std::chrono::steady_clock::now();
        if (bSignal) {
            signal_quit(SIGTERM);
            harness.app().RunUntilIdle();
        } else {
            harness.pressOnly(kRemoteExit);
        }
        EXPECT_TRUE(harness.app().IsTerminating());
        EXPECT_EQ(harness.finish(), 0);
        EXPECT_LT(std::chrono::steady_clock::now() - asked, 1s);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_TRUE(silent.waitForClientClose());
    }
}

class NoticeFitTest : public testing::TestWithParam<unsigned long> {
protected:
    void TearDown() override { CascadeScreen::SelectOutputResolution(1); }
};

// A long host name and a long reason from the server are cut to what the panel holds, and the
// panel stays on the screen, on every output.
TEST_P(NoticeFitTest, LongNamesAndReasonsStayInsideThePanel)
{
    ASSERT_TRUE(CascadeScreen::SelectOutputResolution(GetParam()));
    FakeServer talkative;
    const std::string reason(5000, 'r');
    talkative.send(rfb33).expect(12).send(be32(0) + be32(uint32_t(reason.size())) + reason);
    for (const std::string& target :
        { std::string(200, 'h') + ".invalid:1", AppHarness::target(talkative) }) {
        SCOPED_TRACE(target.substr(0, 20));
        AppHarness harness;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        harness.start({ target });
        testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();
        const CascadeRect panel = harness.notice().GetRectAbsolute();
        const CascadeBitmap frame = harness.backend().ComposeFrame();
        const CascadeRect screen(0, 0, frame.GetDims().w, frame.GetDims().h);
        ASSERT_EQ(screen.Intersect(panel), panel);
        long textInside = 0, textOutside = 0;
        for (uint32_t y = 0; y < frame.GetDims().h; ++y)
            for (uint32_t x = 0; x < frame.GetDims().w; ++x) {
                const CascadeColor c = frame.GetPixel(int32_t(x), int32_t(y));
                const bool lit = c.Red() > 150 && c.Green() > 150;
                const bool inside = panel.PointInRect(CascadePoint(int32_t(x), int32_t(y)));
                textInside += lit && inside;
                textOutside += lit && !inside;
            }
        EXPECT_GT(textInside, 0);
        EXPECT_EQ(textOutside, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Outputs, NoticeFitTest, testing::Values(0ul, 1ul),
    [](const testing::TestParamInfo<unsigned long>& info) {
        return "output" + std::to_string(info.param);
    });

TEST(PickerNoticeTest, AnUnreadableSettingsFileIsNamedOnThePicker)
{
    AppHarness harness;
    const std::string path = harness.scratch().path().string() + "/cascade/settings.ini";
    std::filesystem::create_directories(harness.scratch().path() / "cascade");
    std::ofstream(path) << "[" TREVALO_APP_ID "]\nServerList=pc;1\n[broken\n";
    testing::internal::CaptureStderr();
    harness.start({});
    testing::internal::GetCapturedStderr();
    const NoticeWindow& notice = harness.notice();
    EXPECT_TRUE(notice.IsActiveFocus());
    EXPECT_EQ(title(notice), "The settings cannot be read");
    EXPECT_THAT(text(notice), HasSubstr(path + " cannot be read at line 3"));
    ServerSelection& picker = harness.picker();
    EXPECT_TRUE(picker.IsShown());

    harness.press(kRemoteSelect);
    EXPECT_TRUE(picker.IsActiveFocus());
    EXPECT_EQ(harness.finish(), 0);
}

// The waits of the reconnect schedule, as the program prints them.
std::vector<int> reconnectWaits(const std::string& out)
{
    const std::string prefix = "Reconnecting in ";
    std::vector<int> waits;
    for (size_t at = out.find(prefix); at != std::string::npos; at = out.find(prefix, at + 1))
        waits.push_back(std::stoi(out.substr(at + prefix.size())));
    return waits;
}

// A lost connection is tried again after 1, 2, 4 ... s, at most 30 s apart, while the TV says
// so; Select tries at once, Back gives up and opens the picker.
TEST(ReconnectTest, TriesAgainWithGrowingWaitsUntilBackOpensThePicker)
{
    AppHarness harness;
    harness.startConnected(64, 48);
    const std::string name = AppHarness::target(harness.server());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    harness.dropServer(); // the connection goes, and the port refuses from now on
    const NoticeWindow& notice = harness.notice();
    runUntil(harness, [&] { return notice.IsShown(); });
    EXPECT_EQ(title(notice), "Connection to " + name + " lost: reconnecting\u2026");
    EXPECT_TRUE(notice.IsActiveFocus());

    harness.advanceAppClock(999ms);
    EXPECT_THAT(testing::internal::GetCapturedStdout(), testing::Not(HasSubstr("Connecting to")));
    testing::internal::CaptureStdout();
    for (int seconds : { 1, 2, 4, 8, 16, 30 })
        harness.advanceAppClock(std::chrono::seconds(seconds) - (seconds == 1 ? 999ms : 0ms));
    harness.press(kRemoteSelect);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(reconnectWaits(out), (std::vector { 2, 4, 8, 16, 30, 30, 30 })) << out;
    EXPECT_EQ(title(notice), "Connection to " + name + " lost: reconnecting\u2026");
    testing::internal::GetCapturedStderr();

    harness.press(kRemoteBack);
    EXPECT_FALSE(notice.IsShown());
    EXPECT_TRUE(harness.picker().IsActiveFocus());
    EXPECT_EQ(CascadeShownVideoPlane(), nullptr);
    // Nothing waits any more.
    testing::internal::CaptureStdout();
    harness.advanceAppClock(60s);
    EXPECT_THAT(testing::internal::GetCapturedStdout(), testing::Not(HasSubstr("Connecting to")));
    // The desktop that was is gone too: the picker closed says so.
    harness.press(kRemoteKeyboard);
    EXPECT_EQ(title(notice), "No server connected");
    EXPECT_EQ(harness.finish(), 0);
}

TEST(KeymapCueTest, TheKeymapButtonNamesTheKeymapForTwoSeconds)
{
    AppHarness harness;
    harness.startConnected(64, 48);
    const NoticeWindow& cue = harness.window().cue();
    for (const char* keymap : { "Keymap: MythTV", "Keymap: Web" }) {
        harness.press(kRemoteKeymap);
        EXPECT_TRUE(cue.IsShown());
        EXPECT_EQ(title(cue), keymap);
        // The cue takes no key: the desktop keeps the focus.
        EXPECT_TRUE(harness.window().IsActiveFocus());
        harness.advanceAppClock(1999ms);
        EXPECT_TRUE(cue.IsShown());
        harness.advanceAppClock(1ms);
        EXPECT_FALSE(cue.IsShown());
    }
}

} // namespace
