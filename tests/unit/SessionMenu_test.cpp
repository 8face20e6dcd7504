// The session menu in the running application: the Menu button over a desktop opens it; its
// choices lead to another server, the on-screen keyboard, the other keymap, or the picker;
// Back closes it. Headless backend, a fake server.
#include "CascadeVideoPlane.h"
#include "KeyboardWindow.h"
#include "ServerStore.h"
#include "SessionMenu.h"
#include "trevalo_app_harness.h"

#include <gtest/gtest.h>

namespace {

using apptest::AppHarness;

class SessionMenuTest : public testing::Test {
protected:
    void SetUp() override
    {
        const std::string target = harness.serveDesktop(64, 48);
        other.serveSetup(32, 32);
        for (const std::string& name : { std::string("a:1"), target, AppHarness::target(other) })
            ASSERT_TRUE(ServerStore().add(name));
        harness.start({ target });
        ASSERT_TRUE(harness.window().desktopShown());
        harness.takeInputEvents(); // the pointer put in the middle
    }

    const SessionMenu& menu() { return harness.window().menu(); }
    // Opens the menu and takes the choice that many steps down.
    void choose(int steps)
    {
        harness.press(kRemoteMenu);
        ASSERT_TRUE(menu().IsActiveFocus());
        for (int i = 0; i < steps; ++i)
            harness.press(kRemoteDown);
        harness.press(kRemoteSelect);
        EXPECT_FALSE(menu().IsShown());
    }
    bool keyboardShown()
    {
        return harness.window().GetChildren().at(0)->GetRectRelative().x < 2000;
    }

    AppHarness harness;
    FakeServer other; // the third stored server
};

TEST_F(SessionMenuTest, OffersTheWaysOutAndBackClosesIt)
{
    harness.press(kRemoteMenu);
    EXPECT_EQ(menu().Choices(),
        (std::vector<std::string> { "Other server", "Keyboard", "Keymap", "Disconnect" }));
    EXPECT_TRUE(menu().IsActiveFocus());
    // The desktop gets nothing while the menu is up.
    harness.press(kRemoteUp);
    EXPECT_EQ(menu().Highlighted(), 3u) << "up from the first wraps round to the last";
    harness.press(kRemoteBack);
    EXPECT_FALSE(menu().IsShown());
    EXPECT_TRUE(harness.window().IsActiveFocus());
    EXPECT_TRUE(harness.takeInputEvents().empty());
    EXPECT_TRUE(harness.window().desktopShown());
    EXPECT_EQ(harness.finish(), 0);
}

TEST_F(SessionMenuTest, KeyboardAndKeymapAreThereForARemoteWithoutTheirButtons)
{
    choose(1);
    EXPECT_TRUE(keyboardShown());
    // Menu over the keyboard puts the keyboard away first.
    choose(2);
    EXPECT_FALSE(keyboardShown());
    EXPECT_EQ(harness.window().cue().GetContent().title, "Keymap: MythTV");
    EXPECT_TRUE(harness.window().IsActiveFocus());
    EXPECT_EQ(harness.finish(), 0);
}

// Other server ends the session and opens the picker on the next server; Disconnect on this
// one.
TEST_F(SessionMenuTest, OtherServerAndDisconnectEndTheSessionAtThePicker)
{
    choose(0);
    EXPECT_EQ(harness.controller().session(), nullptr);
    EXPECT_FALSE(harness.window().desktopShown());
    EXPECT_EQ(CascadeShownVideoPlane(), nullptr);
    ASSERT_TRUE(harness.picker().IsActiveFocus());
    EXPECT_EQ(harness.picker().GetCurrentChoiceIndex(), 2u);
    EXPECT_FALSE(harness.notice().IsShown());

    harness.press(kRemoteSelect);
    ASSERT_TRUE(harness.window().desktopShown());
    EXPECT_EQ(harness.controller().target().pszServer, AppHarness::target(other));
    choose(3);
    EXPECT_FALSE(harness.window().desktopShown());
    EXPECT_EQ(harness.picker().GetCurrentChoiceIndex(), 2u);
    EXPECT_EQ(harness.finish(), 0);
}

// Without a desktop the button does nothing.
TEST(SessionMenuWithoutDesktopTest, OnThePickerMenuDoesNothing)
{
    AppHarness harness({ "a:1" });
    harness.start({});
    harness.press(kRemoteMenu);
    EXPECT_FALSE(harness.window().menu().IsShown());
    EXPECT_TRUE(harness.picker().IsActiveFocus());
    EXPECT_EQ(harness.finish(), 0);
}

} // namespace
