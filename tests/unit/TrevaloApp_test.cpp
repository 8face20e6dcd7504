// The application's own rules: Exit, which ends the program, or in kiosk mode leads back to the
// picker and there asks "Turn the viewer off?"; and the settings that cannot be used, named on
// the picker. Headless backend, fake servers.
#include "CascadeVideoPlane.h"
#include "ServerStore.h"
#include "trevalo_app_harness.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using apptest::AppHarness;
using testing::HasSubstr;

class KioskTest : public testing::TestWithParam<bool> {
protected:
    void SetUp() override { testing::internal::CaptureStdout(); }
    void TearDown() override { testing::internal::GetCapturedStdout(); }

    // Kiosk mode as the parameter says it comes: the command line's -kiosk, or the setting.
    void start(std::vector<std::string> args)
    {
        if (GetParam())
            args.insert(args.begin(), "-kiosk");
        else
            harness.setViewerSetting("kiosk", "true");
        harness.start(args);
        ASSERT_TRUE(harness.app().IsKiosk());
    }
    void expectAtThePicker()
    {
        EXPECT_FALSE(harness.app().IsTerminating());
        EXPECT_TRUE(harness.picker().IsActiveFocus());
        EXPECT_FALSE(harness.window().desktopShown());
        EXPECT_EQ(CascadeShownVideoPlane(), nullptr);
    }

    AppHarness harness;
};

// Exit in a session, with the menu or the keyboard over it, leads to the picker, and the
// program goes on.
TEST_P(KioskTest, ExitInASessionGoesToThePicker)
{
    const std::string target = harness.serveDesktop(64, 48);
    ASSERT_TRUE(ServerStore().add(target));
    start({ target });
    ASSERT_TRUE(harness.window().desktopShown());
    harness.press(kRemoteKeyboard);
    harness.press(kRemoteExit);
    expectAtThePicker();
    EXPECT_EQ(harness.controller().session(), nullptr);
    EXPECT_EQ(harness.picker().GetCurrentChoiceIndex(), 0u) << "on the server it left";
    EXPECT_EQ(harness.finish(), 0);
}

// Exit in a dialog and on a notice leads to the picker too.
TEST_P(KioskTest, ExitInADialogOrOnANoticeGoesToThePicker)
{
    const std::string unreachable = "127.0.0.1:" + std::to_string(apptest::closedPort());
    start({ unreachable });
    ASSERT_TRUE(harness.notice().IsActiveFocus()) << "Cannot reach";
    harness.press(kRemoteExit);
    expectAtThePicker();
    EXPECT_FALSE(harness.notice().IsShown());
    harness.press(kRemoteSelect); // the only choice: add a server
    ASSERT_TRUE(harness.picker().AddDialog().IsShown());
    harness.press(kRemoteExit);
    EXPECT_FALSE(harness.picker().AddDialog().IsShown());
    expectAtThePicker();
    EXPECT_EQ(harness.finish(), 0);
}

// On the picker Exit asks: Back keeps the viewer on, Select turns it off.
TEST_P(KioskTest, ExitOnThePickerAsksToTurnTheViewerOff)
{
    start({});
    ASSERT_TRUE(harness.picker().IsActiveFocus());
    const NoticeWindow& question = harness.app().offQuestion();
    harness.press(kRemoteExit);
    ASSERT_TRUE(question.IsActiveFocus());
    EXPECT_EQ(question.GetContent().title, "Turn the viewer off?");
    harness.press(kRemoteExit); // the question stands
    EXPECT_TRUE(question.IsActiveFocus());
    harness.press(kRemoteBack);
    EXPECT_FALSE(question.IsShown());
    EXPECT_TRUE(harness.picker().IsActiveFocus());
    EXPECT_FALSE(harness.app().IsTerminating());

    harness.press(kRemoteExit);
    harness.press(kRemoteSelect);
    EXPECT_TRUE(harness.app().IsTerminating());
    EXPECT_EQ(harness.finish(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, KioskTest, testing::Values(true, false), [](const testing::TestParamInfo<bool>& info) {
        return info.param ? "CommandLine" : "Setting";
    });

// Without kiosk mode Exit ends the program from the picker at once, as anywhere else.
TEST(ExitTest, WithoutKioskExitEndsTheProgram)
{
    testing::internal::CaptureStdout();
    AppHarness harness;
    harness.start({});
    EXPECT_FALSE(harness.app().IsKiosk());
    harness.press(kRemoteExit);
    EXPECT_TRUE(harness.app().IsTerminating());
    EXPECT_FALSE(harness.app().offQuestion().IsShown());
    EXPECT_EQ(harness.finish(), 0);
    testing::internal::GetCapturedStdout();
}

// The viewer's settings that cannot be used, and stored names it leaves out, are named on the
// picker once, as an unreadable settings file is; standard error says them too.
TEST(SettingProblemsTest, AreNamedOnThePickerOnce)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    AppHarness harness({ "good:1", "bad:x" });
    harness.setViewerSetting("protocol", "9.9");
    harness.setViewerSetting("kiosk", "maybe");
    harness.start({});
    const NoticeWindow& notice = harness.notice();
    ASSERT_TRUE(notice.IsActiveFocus());
    EXPECT_EQ(notice.GetContent().title, "Some settings cannot be used");
    const std::string text = notice.GetContent().text.str();
    EXPECT_THAT(
        text, HasSubstr("Setting protocol = \"9.9\" is not usable (auto, 3.3, 3.8), using auto."));
    EXPECT_THAT(text,
        HasSubstr("Setting kiosk = \"maybe\" is not usable (true, false), not in kiosk mode."));
    EXPECT_THAT(text, HasSubstr("Stored server bad:x: display or port 'x' is not a number"));
    harness.press(kRemoteBack);
    EXPECT_TRUE(harness.picker().IsActiveFocus());
    EXPECT_EQ(harness.picker().GetChoiceCount(), 2u) << "good:1 and the add entry";
    // Once: leaving the picker and coming back shows no notice.
    harness.press(kRemoteKeyboard);
    harness.press(kRemoteSelect);
    EXPECT_TRUE(harness.picker().IsActiveFocus());
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("setting protocol = \"9.9\""));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(harness.finish(), 0);
}

} // namespace
