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

TEST_F(PickerTest, UpAndDownGoBackToTheFirstServer)
{
    startUnreachable({ "b:1", "c:2" });
    for (unsigned long key : { kRemoteUp, kRemoteDown }) {
        pHarness->press(kRemoteRight);
        pHarness->press(kRemoteRight);
        pHarness->press(key);
        EXPECT_EQ(picker().GetCurrentChoiceIndex(), 0u);
    }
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

struct PlacementCase {
    unsigned long outputIndex;
    CascadeRect spinner;
    CascadeRect panel;
    int titleY;
};

// A readable, stable name for the case in test lists.
void PrintTo(const PlacementCase& c, std::ostream* os)
{
    *os << "output " << c.outputIndex;
}

class PickerPlacementTest : public testing::TestWithParam<PlacementCase> {
protected:
    void TearDown() override { CascadeScreen::SelectOutputResolution(1); }
};

TEST_P(PickerPlacementTest, PanelTitleAndSpinnerSitLowOnTheScreen)
{
    const PlacementCase& c = GetParam();
    ASSERT_TRUE(CascadeScreen::SelectOutputResolution(c.outputIndex));
    AppHarness harness({ "pc:1" });
    harness.start({ "127.0.0.1:" + std::to_string(apptest::closedPort()) });
    harness.press(kRemoteBack);
    EXPECT_EQ(harness.picker().GetRectAbsolute(), c.spinner);

    // The panel, dark blue at alpha 160 over black, covers exactly its rectangle.
    const CascadeBitmap frame = harness.backend().ComposeFrame();
    const CascadeRect& p = c.panel;
    const uint32_t bottom = std::min(uint32_t(p.y) + p.h, frame.GetDims().h) - 1;
    EXPECT_TRUE(apptest::colorNear(frame.GetPixel(p.x, p.y), 0, 0, 80));
    EXPECT_TRUE(apptest::colorNear(frame.GetPixel(p.x + p.w - 1, bottom), 0, 0, 80));
    EXPECT_TRUE(apptest::colorNear(frame.GetPixel(p.x - 1, p.y), 0, 0, 0));
    EXPECT_TRUE(apptest::colorNear(frame.GetPixel(p.x, p.y - 1), 0, 0, 0));
    if (p.Bottom() < int32_t(frame.GetDims().h)) {
        EXPECT_TRUE(apptest::colorNear(frame.GetPixel(p.x, p.Bottom()), 0, 0, 0));
    }
    // The choice box lies inside the panel.
    EXPECT_EQ(c.spinner.Intersect(p), c.spinner);

    // The yellow title starts at its line and is centred on the screen.
    int first = INT32_MAX, last = -1, top = INT32_MAX;
    for (int y = p.y; y < c.spinner.y; ++y)
        for (int x = p.x; x < p.x + int(p.w); ++x)
            if (frame.GetPixel(x, y).Red() > 200 && frame.GetPixel(x, y).Blue() < 100) {
                first = std::min(first, x);
                last = std::max(last, x);
                top = std::min(top, y);
            }
    ASSERT_GE(last, 0) << "no title";
    EXPECT_NEAR((first + last) / 2, int(frame.GetDims().w / 2), 3);
    EXPECT_GE(top, c.titleY);
    EXPECT_LT(top, c.titleY + 15);
}

INSTANTIATE_TEST_SUITE_P(Outputs, PickerPlacementTest,
    // On 1280 x 720 the panel reaches 10 pixels below the choice box, past its usual 135.
    testing::Values(PlacementCase { 1, { 426, 612, 429, 63 }, { 290, 530, 700, 155 }, 540 },
        PlacementCase { 0, { 146, 408, 429, 63 }, { 10, 350, 700, 135 }, 360 },
        PlacementCase { 2, { 746, 918, 429, 63 }, { 610, 800, 700, 191 }, 810 }));

} // namespace
