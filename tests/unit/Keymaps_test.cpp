// Every remote button of both keymaps, as the RFB events a server receives for one press.
#include "trevalo_app_harness.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

using apptest::AppHarness;
using apptest::InputEvent;
using apptest::keyEvent;
using apptest::pointerEvent;

// A 640 x 480 desktop: the pointer starts at its centre.
constexpr int kCentreX = 320;
constexpr int kCentreY = 240;

std::vector<InputEvent> keyPress(uint32_t keysym)
{
    return { keyEvent(keysym, true), keyEvent(keysym, false) };
}
std::vector<InputEvent> keyWithAlt(uint32_t keysym)
{
    return { keyEvent(0xFFE9, true), keyEvent(keysym, true), keyEvent(keysym, false),
        keyEvent(0xFFE9, false) };
}
std::vector<InputEvent> click(uint32_t mask)
{
    return { pointerEvent(kCentreX, kCentreY, mask), pointerEvent(kCentreX, kCentreY, 0) };
}
std::vector<InputEvent> step(int dx, int dy)
{
    return { pointerEvent(kCentreX + dx, kCentreY + dy, 0) };
}

struct ButtonCase {
    const char* keymap;
    unsigned long button;
    std::vector<InputEvent> events;
};

// A readable, stable name for the case in test lists.
void PrintTo(const ButtonCase& c, std::ostream* os)
{
    *os << c.keymap << " button 0x" << std::hex << c.button;
}

class KeymapButtonTest : public testing::TestWithParam<ButtonCase> { };

TEST_P(KeymapButtonTest, SendsTheMappedEvents)
{
    const ButtonCase& c = GetParam();
    AppHarness harness;
    harness.startConnected(640, 480, { "-m", c.keymap });
    EXPECT_EQ(harness.takeInputEvents(), std::vector { pointerEvent(kCentreX, kCentreY, 0) });

    harness.press(c.button);
    EXPECT_EQ(harness.takeInputEvents(), c.events);
}

INSTANTIATE_TEST_SUITE_P(Web, KeymapButtonTest,
    testing::Values(ButtonCase { "Web", kRemotePageDown, keyPress(0xFF56) },
        ButtonCase { "Web", kRemotePageUp, keyPress(0xFF55) },
        ButtonCase { "Web", kRemoteBack, keyWithAlt(0xFF51) },
        ButtonCase { "Web", kRemoteClose, keyWithAlt(0xFFC1) },
        ButtonCase { "Web", kRemoteSelect, click(1) },
        ButtonCase { "Web", kRemoteMiddleButton, click(2) },
        ButtonCase { "Web", kRemoteRightButton, click(4) },
        ButtonCase { "Web", kRemoteRight, step(1, 0) },
        ButtonCase { "Web", kRemoteLeft, step(-1, 0) },
        ButtonCase { "Web", kRemoteDown, step(0, 1) },
        ButtonCase { "Web", kRemoteUp, step(0, -1) }));

INSTANTIATE_TEST_SUITE_P(MythTV, KeymapButtonTest,
    testing::Values(ButtonCase { "MythTV", kRemotePageDown, keyPress(0xFF56) },
        ButtonCase { "MythTV", kRemotePageUp, keyPress(0xFF55) },
        ButtonCase { "MythTV", kRemoteBack, {} },
        ButtonCase { "MythTV", kRemoteClose, keyPress(0xFF1B) },
        ButtonCase { "MythTV", kRemoteSelect, keyPress(0xFF0D) },
        ButtonCase { "MythTV", kRemoteMiddleButton, click(2) },
        ButtonCase { "MythTV", kRemoteRightButton, click(4) },
        ButtonCase { "MythTV", kRemoteRight, keyPress(0xFF53) },
        ButtonCase { "MythTV", kRemoteLeft, keyPress(0xFF51) },
        ButtonCase { "MythTV", kRemoteDown, keyPress(0xFF54) },
        ButtonCase { "MythTV", kRemoteUp, keyPress(0xFF52) }));

// The buttons with fixed meanings are no keymap entries: they send nothing of their own.
INSTANTIATE_TEST_SUITE_P(FixedButtons, KeymapButtonTest,
    testing::Values(ButtonCase { "Web", kRemoteKeymap, {} },
        ButtonCase { "MythTV", kRemoteKeymap, {} }, ButtonCase { "Web", 0x10001, {} }));

} // namespace
