// The ways out of a session, end to end: the session menu's Other server leads to the picker
// and on to another server; in kiosk mode Exit leads back to the picker and the program runs
// on, and Exit on the picker asks first. The real window under Xvfb, real key events, Xvnc.
#include "trevalo_program.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using apptest::colorNear;

// The picker's opaque panel where no row or text lies: its left margin, over the panel's bottom.
bool pickerShown(const CascadeBitmap& s)
{
    return colorNear(s.GetPixel(295, 675), 0, 0, 128);
}

class SessionExitTest : public trevalotest::TrevaloProgram {
protected:
    // Two servers, both stored: the first one the test connects to, and another.
    void startServers()
    {
        startServer();
        other = std::make_unique<XvncServer>(
            VncServerOptions { .screen = { 800, 600, 24 } }, scratch.path().string());
        storeServers({ server->target(), other->target() });
    }

    std::unique_ptr<XvncServer> other;
};

// F10, the Menu button, then Select on Other server: the session ends, the picker stands on the
// other server, and Select connects to it.
TEST_F(SessionExitTest, MenuOtherServerReachesThePickerAndAnotherServerConnects)
{
    startServers();
    startTrevaloOnDesktop();
    press({ "F10", "Return" });
    EXPECT_TRUE(pickerShown(screenWhen(pickerShown))) << "no picker";
    press({ "Return" });
    EXPECT_TRUE(trevalo->waitForOutput(
        "Selected host name=127.0.0.1 port=" + std::to_string(other->port()) + "\n", 20s))
        << stderrText();
    // The other server's 800 x 600 desktop, scaled to the TV.
    EXPECT_TRUE(trevalo->waitForOutput("dims: 800 x 600", 20s)) << stderrText();
    EXPECT_TRUE(trevalo->running());
    EXPECT_EQ(exitWithEscape(), 0);
}

// Started as the unit starts it: Exit in a session shows the picker and the program runs on;
// Exit on the picker asks, Back keeps the viewer on; a quit signal still ends it.
TEST_F(SessionExitTest, InKioskModeExitLeadsToThePickerAndThePickerAsksFirst)
{
    startServers();
    startTrevalo({ "-kiosk", server->target() });
    ASSERT_TRUE(trevalo->waitForOutput("Setup video scaler OK", 20s)) << stderrText();
    press({ "Escape" });
    EXPECT_TRUE(pickerShown(screenWhen(pickerShown))) << "no picker";
    std::this_thread::sleep_for(500ms); // would it end, it would have by now
    ASSERT_TRUE(trevalo->running()) << stderrText();

    // "Turn the viewer off?", a notice over the picker, in the middle of the screen.
    const auto asked
        = [](const CascadeBitmap& s) { return colorNear(s.GetPixel(200, 300), 0, 0, 96); };
    press({ "Escape" });
    EXPECT_TRUE(asked(screenWhen(asked))) << "no question";
    press({ "BackSpace" });
    const CascadeBitmap kept = screenWhen([&](const CascadeBitmap& s) { return !asked(s); });
    EXPECT_FALSE(asked(kept));
    EXPECT_TRUE(pickerShown(kept));
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(trevalo->running()) << stderrText();

    trevalo->sendSignal(SIGTERM);
    EXPECT_EQ(trevalo->waitForExit(10s), 0);
}

} // namespace
