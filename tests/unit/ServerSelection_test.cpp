// The server picker: the stored names it turns into a connection target, its keys in the
// running application, and where it paints.
#include "CascadePrintable.h"
#include "CascadeVideoPlane.h"
#include "ServerSelection.h"
#include "trevalo_app_harness.h"

#include <cstring>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <ostream>

namespace {

using apptest::AppHarness;
using testing::HasSubstr;
using testing::Not;

struct TargetCase {
    std::string stored; // the name as the user sees it
    std::string hostname;
    int port;
};

// A readable, stable name for the case in test lists.
void PrintTo(const TargetCase& c, std::ostream* os)
{
    *os << "stored " << (c.stored.empty() ? "(empty)" : c.stored);
}

class SelectTargetTest : public testing::TestWithParam<TargetCase> { };

TEST_P(SelectTargetTest, SetsHostPortAndServerText)
{
    const TargetCase& c = GetParam();
    AppHarness harness({ "first:3", c.stored });
    ServerSelection picker({});
    picker.Setup();
    picker.SetCurrentChoiceIndex(1);

    testing::internal::CaptureStdout();
    ConnectTarget target;
    ASSERT_TRUE(picker.HandleSelectEvent(target));
    EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("Current index/server: 1\n"));
    EXPECT_EQ(target.hostname, c.hostname);
    EXPECT_EQ(target.port, c.port);
    // The server text stays, display included, as the key of the password lookup.
    EXPECT_EQ(target.pszServer, c.stored);
}

INSTANTIATE_TEST_SUITE_P(Names, SelectTargetTest,
    testing::Values(TargetCase { "pc:1", "pc", 5901 }, TargetCase { "pc:5905", "pc", 5905 },
        TargetCase { "pc:99", "pc", 5999 }, TargetCase { "pc:100", "pc", 100 },
        // A name of 255 characters still fits.
        TargetCase { std::string(251, 'h') + ":12", std::string(251, 'h'), 5912 }));

struct RefusedCase {
    std::string stored;
    std::string message;
};

void PrintTo(const RefusedCase& c, std::ostream* os)
{
    *os << CascadePrintable(c.stored.substr(0, 16));
}

class SelectRefusedTest : public testing::TestWithParam<RefusedCase> { };

// A name the option parser would refuse is left out of the picker, or refused when picked, with
// the reason on standard error, and changes nothing.
TEST_P(SelectRefusedTest, SaysWhyAndChangesNothing)
{
    AppHarness harness({ GetParam().stored });
    testing::internal::CaptureStderr();
    ServerSelection picker({});
    picker.Setup();

    ConnectTarget target { "before", 5901, "" };
    EXPECT_FALSE(picker.HandleSelectEvent(target));
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr(GetParam().message));
    EXPECT_EQ(target.hostname, "before");
    EXPECT_EQ(target.port, 5901);
    EXPECT_EQ(target.pszServer, "");
}

INSTANTIATE_TEST_SUITE_P(Names, SelectRefusedTest,
    testing::Values(RefusedCase { std::string(253, 'h') + ":12", "Server name too long" },
        RefusedCase { "pc", "Ignoring the stored server pc: no display number" },
        RefusedCase { "pc\x1b[2J", "Ignoring the stored server pc\\x1b[2J: no display number" },
        RefusedCase { ":7", "Ignoring the stored server :7: empty host name" },
        RefusedCase { "fe80::1:2", "IPv6 addresses are not supported" },
        RefusedCase { "pc:99999999999", "display or port '99999999999' is not a number" },
        RefusedCase { "pc:84x", "display or port '84x' is not a number" }));

// The application started against a server that does not answer shows the picker once its
// notice is dismissed.
class PickerTest : public testing::Test {
protected:
    void startUnreachable(const std::vector<std::string>& extraServers = {})
    {
        std::vector<std::string> servers = { unreachable };
        servers.insert(servers.end(), extraServers.begin(), extraServers.end());
        pHarness = std::make_unique<AppHarness>(servers);
        testing::internal::CaptureStdout();
        pHarness->start({ unreachable });
        startOutput = testing::internal::GetCapturedStdout();
        pHarness->press(kRemoteBack);
    }
    ServerSelection& picker() { return pHarness->picker(); }

    std::string unreachable = "127.0.0.1:" + std::to_string(apptest::closedPort());
    std::unique_ptr<AppHarness> pHarness;
    std::string startOutput;
};

TEST_F(PickerTest, ListsTheStoredServersAndConnectsToThePickedOne)
{
    FakeServer server;
    server.serveSetup(64, 48);
    startUnreachable({ "elsewhere:3", AppHarness::target(server) });
    EXPECT_THAT(startOutput, HasSubstr("server #0=" + unreachable + "\n"));
    EXPECT_THAT(startOutput, HasSubstr("server #2=" + AppHarness::target(server) + "\n"));

    pHarness->press(kRemoteRight);
    pHarness->press(kRemoteRight);
    EXPECT_EQ(picker().GetCurrentChoiceIndex(), 2u);
    testing::internal::CaptureStdout();
    pHarness->press(kRemoteSelect);
    EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("Setup video scaler OK\n"));
    EXPECT_FALSE(picker().IsShown());
    EXPECT_TRUE(pHarness->window().IsActiveFocus());
    EXPECT_NE(CascadeShownVideoPlane(), nullptr);
    EXPECT_TRUE(server.waitForReceived(13 + 20));
}

// Five of eight choices are in view; the arrows move the highlight, wrapping round, and the view
// follows it. The line below says where it stands and, on a stored server, that Close removes.
TEST_F(PickerTest, TheArrowsMoveThroughTheListAndTheViewFollows)
{
    startUnreachable({ "b:1", "c:2", "d:3", "e:4", "f:5", "g:6" });
    EXPECT_EQ(picker().GetChoiceCount(), 8u);
    EXPECT_EQ(picker().List().visibleCount(), 5u);
    EXPECT_EQ(picker().Hint(), "1 of 8     Close: remove");
    for (int i = 0; i < 5; ++i)
        pHarness->press(kRemoteDown);
    EXPECT_EQ(picker().GetCurrentChoiceIndex(), 5u);
    EXPECT_EQ(picker().List().firstVisible(), 1u);
    pHarness->press(kRemoteRight);
    pHarness->press(kRemoteRight);
    EXPECT_EQ(picker().Hint(), "8 of 8") << "the add entry";
    pHarness->press(kRemoteDown); // round to the first
    EXPECT_EQ(picker().GetCurrentChoiceIndex(), 0u);
    EXPECT_EQ(picker().List().firstVisible(), 0u);
    pHarness->press(kRemoteUp);
    pHarness->press(kRemoteLeft);
    EXPECT_EQ(picker().GetCurrentChoiceIndex(), 6u);
    EXPECT_EQ(picker().List().firstVisible(), 3u);
}

// The picker opens where the last session was: the server connected to last, noted in the
// store.
TEST(PickerStartTest, OpensOnTheServerLastConnectedTo)
{
    FakeServer server;
    server.serveSetup(64, 48);
    const std::string target = AppHarness::target(server);
    AppHarness first({ "a:1", target, "c:3" });
    first.start({ target });
    CascadeString noted;
    EXPECT_TRUE(CascadeSettings(TREVALO_APP_ID).ReadStringValue("LastServer", noted));
    EXPECT_EQ(noted.str(), storedServerName(target));
    EXPECT_EQ(first.finish(), 0);

    AppHarness again({ "a:1", "b:2", "c:3" });
    again.setViewerSetting("LastServer", "c;3");
    again.start({});
    ASSERT_TRUE(again.picker().IsShown());
    EXPECT_EQ(again.picker().GetCurrentChoiceIndex(), 2u);
}

TEST_F(PickerTest, KeyboardKeyClosesWithoutConnectingAndSaysSo)
{
    startUnreachable({ "b:1" });
    pHarness->press(kRemoteRight);
    testing::internal::CaptureStdout();
    pHarness->press(kRemoteKeyboard);
    EXPECT_THAT(testing::internal::GetCapturedStdout(), Not(HasSubstr("Connecting")));
    EXPECT_FALSE(picker().IsShown());
    const NoticeWindow& notice = pHarness->notice();
    EXPECT_TRUE(notice.IsActiveFocus());
    EXPECT_EQ(notice.GetContent().title, "No server connected");
    EXPECT_EQ(pHarness->controller().target().pszServer, unreachable);

    pHarness->press(kRemoteSelect);
    EXPECT_TRUE(picker().IsActiveFocus());
}

TEST_F(PickerTest, ExitEndsTheApplication)
{
    startUnreachable();
    pHarness->press(kRemoteExit);
    EXPECT_TRUE(pHarness->app().IsTerminating());
    EXPECT_EQ(pHarness->finish(), 0);
}

// With nothing stored the title says so, and the only choice adds a server; Back on the add
// dialog comes back to the picker.
TEST(EmptyPickerTest, SaysSoAndOffersToAddAServer)
{
    AppHarness harness;
    harness.start({ "127.0.0.1:" + std::to_string(apptest::closedPort()) });
    harness.press(kRemoteBack);
    ServerSelection& picker = harness.picker();
    ASSERT_TRUE(picker.IsShown());
    EXPECT_EQ(picker.Title(), "No stored servers");
    EXPECT_EQ(picker.GetChoiceCount(), 1u);

    testing::internal::CaptureStdout();
    harness.press(kRemoteSelect);
    EXPECT_THAT(testing::internal::GetCapturedStdout(), Not(HasSubstr("Connecting")));
    EXPECT_TRUE(picker.AddDialog().IsShown());
    harness.press(kRemoteBack);
    EXPECT_FALSE(picker.AddDialog().IsShown());
    EXPECT_TRUE(picker.IsActiveFocus());
}

// On 1280 x 720 the panel ends where the one-server picker's did, 700 pixels wide in the
// middle, the rows 429 x 63 under the yellow title.
TEST(PickerLookTest, SitsLowOnTheScreenWithTheRowsUnderTheTitle)
{
    AppHarness harness({ "pc:1", "pc:2" });
    harness.start({});
    const CascadeRect panel = harness.picker().GetRectAbsolute();
    EXPECT_EQ(panel.x, 290);
    EXPECT_EQ(panel.w, 700u);
    EXPECT_EQ(panel.Bottom(), 685);

    const CascadeBitmap frame = harness.backend().ComposeFrame();
    EXPECT_TRUE(apptest::colorNear(frame.GetPixel(panel.x, panel.y), 0, 0, 128)) << "opaque";
    EXPECT_TRUE(apptest::colorNear(frame.GetPixel(panel.x - 1, panel.y), 0, 0, 0));
    // The yellow title is centred on the screen, above the first row.
    // The title's line is 10 pixels down and 47 high (40-point DejaVu Sans).
    const int32_t titleBottom = panel.y + 10 + 47;
    int first = INT32_MAX, last = -1;
    for (int y = panel.y; y < titleBottom; ++y)
        for (int x = panel.x; x < panel.Right(); ++x) {
            const CascadeColor c = frame.GetPixel(x, y);
            if (c.Red() > 200 && c.Green() > 200 && c.Blue() < 100) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
    ASSERT_GE(last, 0) << "no title";
    EXPECT_NEAR((first + last) / 2, 640, 3);
    // The rows, the highlighted one first: its picture's gold border along its top.
    int32_t border = -1;
    for (int y = titleBottom; y < panel.Bottom() && border < 0; ++y)
        if (frame.GetPixel(640, y).Red() > 200 && frame.GetPixel(640, y).Blue() < 100)
            border = y;
    ASSERT_GE(border, 0) << "no highlighted row";
    EXPECT_TRUE(frame.GetPixel(426 + 214, border).Red() > 200);
    EXPECT_TRUE(apptest::colorNear(frame.GetPixel(425, border + 31), 0, 0, 128))
        << "left of the row is the panel";
}

} // namespace
