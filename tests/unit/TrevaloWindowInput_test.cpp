// Remote input on the main window: pointer acceleration and edges, the on-screen keyboard's
// show, hide and typed text, and the focus kept inside the keyboard.
#include "CascadeVideoPlane.h"
#include "KeyboardWindow.h"
#include "fbgl.h"
#include "label_contrast.h"
#include "trevalo_app_harness.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <ostream>

namespace {

using apptest::AppHarness;
using apptest::InputEvent;
using apptest::keyEvent;
using apptest::pointerEvent;

std::vector<InputEvent> keyPress(uint32_t keysym)
{
    return { keyEvent(keysym, true), keyEvent(keysym, false) };
}

// The pointer's x after presses of Right, each after its pause, on a desktop 600 high.
std::vector<int> rightPresses(AppHarness& harness, const std::vector<int64_t>& pausesMs)
{
    std::vector<int> xs;
    for (int64_t pause : pausesMs) {
        harness.advanceClock(pause);
        harness.press(kRemoteRight);
        const auto events = harness.takeInputEvents();
        EXPECT_EQ(events.size(), 1u);
        EXPECT_EQ(events.empty() ? -1 : events[0].y, 300) << "a horizontal move keeps y";
        xs.push_back(events.empty() ? -1 : events[0].x);
    }
    return xs;
}

TEST(PointerAccelerationTest, QuickRepeatsSpeedUpToTheLimitAndAPauseStartsAgain)
{
    AppHarness harness;
    harness.startConnected(4000, 600); // wide enough for every step to the right
    harness.takeInputEvents();

    // A press after a long pause steps 1; nine quick repeats step 3, 5, ... 19.
    std::vector<int> expected;
    int x = 2000;
    for (int step = 1; step <= 19; step += 2)
        expected.push_back(x += step);
    EXPECT_EQ(
        rightPresses(harness, { 2000, 100, 100, 100, 100, 100, 100, 100, 100, 100 }), expected);

    // Fifteen more quick repeats (499 ms counts as quick): 21 ... 47, then 48 to stay.
    expected.clear();
    for (int step = 21; step <= 47; step += 2)
        expected.push_back(x += step);
    expected.push_back(x += 48);
    expected.push_back(x += 48);
    EXPECT_EQ(rightPresses(harness, std::vector<int64_t>(16, 499)), expected);

    // A pause of 500 ms starts at 1 again.
    EXPECT_EQ(rightPresses(harness, { 500, 10 }), (std::vector { x + 1, x + 4 }));
}

// However long the pause, it starts again at 1: 25 days passes what 32-bit milliseconds hold,
// and 2^32 ms + 100 ms wrapped round to a quick repeat of 100 ms.
TEST(PointerAccelerationTest, APauseOfWeeksStartsAgainAtOne)
{
    AppHarness harness;
    harness.startConnected(4000, 600);
    harness.takeInputEvents();
    constexpr int64_t day = 24 * 3600 * 1000LL;
    EXPECT_EQ(rightPresses(harness, { 2000, 100, 25 * day, 100, (int64_t(1) << 32) + 100 }),
        (std::vector { 2001, 2004, 2005, 2008, 2009 }));
}

TEST(PointerAccelerationTest, TurningKeepsTheSpeedAndVerticalMovesKeepX)
{
    AppHarness harness;
    harness.startConnected(1000, 600);
    harness.takeInputEvents();
    harness.advanceClock(1000);
    harness.press(kRemoteRight); // step 1
    harness.advanceClock(50);
    harness.press(kRemoteDown); // step 3
    harness.advanceClock(50);
    harness.press(kRemoteUp); // step 5
    EXPECT_EQ(harness.takeInputEvents(),
        (std::vector {
            pointerEvent(501, 300, 0), pointerEvent(501, 303, 0), pointerEvent(501, 298, 0) }));
}

struct EdgeCase {
    unsigned long key;
    InputEvent last; // the sixth quick move of a 64 x 48 desktop's pointer from (32, 24)
};

// A readable, stable name for the case in test lists.
void PrintTo(const EdgeCase& c, std::ostream* os)
{
    *os << "key 0x" << std::hex << c.key;
}

class PointerEdgeTest : public testing::TestWithParam<EdgeCase> { };

TEST_P(PointerEdgeTest, StopsAtTheEdgeInsteadOfWrapping)
{
    AppHarness harness;
    harness.startConnected(64, 48);
    harness.takeInputEvents();
    // Steps 1, 3, 5, 7, 9 and 11: the last one passes every edge of the desktop.
    for (int i = 0; i < 6; ++i) {
        harness.advanceClock(i == 0 ? 1000 : 100);
        harness.press(GetParam().key);
    }
    EXPECT_EQ(harness.takeInputEvents().back(), GetParam().last);
}

INSTANTIATE_TEST_SUITE_P(Edges, PointerEdgeTest,
    testing::Values(EdgeCase { kRemoteLeft, pointerEvent(0, 24, 0) },
        EdgeCase { kRemoteRight, pointerEvent(63, 24, 0) },
        EdgeCase { kRemoteUp, pointerEvent(32, 0, 0) },
        EdgeCase { kRemoteDown, pointerEvent(32, 47, 0) }));

class KeyboardInputTest : public testing::Test {
protected:
    void SetUp() override
    {
        harness.startConnected(64, 48);
        harness.takeInputEvents();
    }

    KeyboardWindow& keyboard()
    {
        return *static_cast<KeyboardWindow*>(harness.window().GetChildren().at(0));
    }
    // The label of the key that has the focus, or "" when no key has it.
    std::string focusedLabel()
    {
        auto* key = dynamic_cast<KeyboardWindow::LilTextWindow*>(CascadeWindow::GetFocus());
        return key ? key->GetText().str() : "";
    }

    AppHarness harness;
};

TEST_F(KeyboardInputTest, ShowsAtItsPlaceAndHidesOffScreen)
{
    harness.press(kRemoteKeyboard);
    EXPECT_EQ(keyboard().GetRectRelative(), CascadeRect(750, 24, 308, 196));
    EXPECT_EQ(focusedLabel(), "1");

    // The keyboard key on the keyboard itself means Done.
    harness.press(kRemoteKeyboard);
    EXPECT_EQ(keyboard().GetRectRelative(), CascadeRect(2000, 1000, 308, 196));
    EXPECT_TRUE(harness.window().IsActiveFocus());
    EXPECT_EQ(harness.takeInputEvents(), std::vector<InputEvent> {});
}

TEST_F(KeyboardInputTest, TypedKeysBecomeKeyPresses)
{
    harness.press(kRemoteKeyboard);
    harness.press(kRemoteSelect); // "1"
    harness.press(kRemoteDown);
    harness.press(kRemoteSelect); // "a"
    EXPECT_EQ(harness.takeInputEvents(),
        (std::vector { keyEvent('1', true), keyEvent('1', false), keyEvent('a', true),
            keyEvent('a', false) }));
}

struct TextCase {
    const char* text;
    std::vector<InputEvent> events;
};

// A readable, stable name for the case in test lists.
void PrintTo(const TextCase& c, std::ostream* os)
{
    const std::string text = c.text;
    *os << "text " << (text.empty() ? "(empty)" : text == " " ? "(blank)" : text);
}

class KeyboardTextTest : public KeyboardInputTest, public testing::WithParamInterface<TextCase> { };

TEST_P(KeyboardTextTest, SendsWhatTheTextMeans)
{
    harness.window().OnNewText(GetParam().text);
    EXPECT_EQ(harness.takeInputEvents(), GetParam().events);
}

INSTANTIATE_TEST_SUITE_P(Texts, KeyboardTextTest,
    testing::Values(TextCase { "a", keyPress(0x61) }, TextCase { "A", keyPress(0x41) },
        TextCase { " ", keyPress(0x20) },
        // Back means BackSpace to the user, not its first letter.
        TextCase { "Back", keyPress(0xFF08) }, TextCase { "Enter", keyPress(0xFF0D) },
        TextCase { "Tab", keyPress(0xFF09) }, TextCase { "Esc", keyPress(0xFF1B) },
        TextCase { "Done", {} }, TextCase { "", keyPress(0) }),
    [](const testing::TestParamInfo<TextCase>& info) {
        const std::string text = info.param.text;
        if (text.empty())
            return std::string("Empty");
        if (text == " ")
            return std::string("Space");
        return text.size() == 1 ? "Letter" + text : text;
    });

// While the keyboard is shown Back types BackSpace and Close hides it: neither goes through
// the keymap ("Web" has Alt+Left and Alt+F4 for them).
TEST_F(KeyboardInputTest, BackAndCloseBelongToTheShownKeyboard)
{
    harness.press(kRemoteKeyboard);
    harness.press(kRemoteBack);
    EXPECT_EQ(harness.takeInputEvents(), keyPress(0xFF08));
    harness.press(kRemoteClose);
    EXPECT_EQ(keyboard().GetRectRelative().x, 2000);
    EXPECT_TRUE(harness.window().IsActiveFocus());
    EXPECT_EQ(harness.takeInputEvents(), std::vector<InputEvent> {});
    // Hidden again, Close is the keymap's.
    harness.press(kRemoteClose);
    EXPECT_EQ(harness.takeInputEvents(),
        (std::vector { keyEvent(0xFFE9, true), keyEvent(0xFFC1, true), keyEvent(0xFFC1, false),
            keyEvent(0xFFE9, false) }));
}

TEST_F(KeyboardInputTest, DirectionKeysStayInsideTheShownKeyboard)
{
    harness.press(kRemoteKeyboard);
    // At the top-left key Up and Left have nowhere to go inside: the focus stays.
    harness.press(kRemoteUp);
    harness.press(kRemoteLeft);
    EXPECT_EQ(focusedLabel(), "1");
    harness.press(kRemoteRight);
    harness.press(kRemoteDown);
    EXPECT_EQ(focusedLabel(), "b");
    // None of them reached the keymap.
    EXPECT_EQ(harness.takeInputEvents(), std::vector<InputEvent> {});
}

TEST_F(KeyboardInputTest, HighlightSurvivesHideAndShow)
{
    harness.press(kRemoteKeyboard);
    harness.press(kRemoteDown);
    harness.press(kRemoteDown); // "k"
    harness.press(kRemoteKeyboard);
    harness.press(kRemoteRight); // hidden: a pointer step, the highlight stays
    harness.press(kRemoteKeyboard);
    EXPECT_EQ(focusedLabel(), "k");
    harness.press(kRemoteSelect);
    EXPECT_EQ(harness.takeInputEvents(),
        (std::vector { pointerEvent(33, 24, 0), keyEvent('k', true), keyEvent('k', false) }));
}

// Over a white and over a black desktop every label stands out from what borders it by at least
// 4.5 : 1.
TEST_F(KeyboardInputTest, LabelsAreReadableOverWhiteAndBlack)
{
    harness.press(kRemoteKeyboard);
    ASSERT_NE(CascadeShownVideoPlane(), nullptr);
    for (const int desktop : { 0xFFFF, 0x0000 }) {
        // The whole desktop in one colour, drawn as the decoders draw.
        gl_fillbox(harness.window().shownFramebuffer(), 0, 0, 64, 48, desktop);
        harness.app().RunUntilIdle();
        const CascadeBitmap frame = harness.backend().ComposeFrame();
        const apptest::LowestContrast lowest
            = apptest::lowestLabelContrast(frame, keyboard(), CascadeWindow::GetFocus());
        std::printf("lowest label contrast over %s: %.2f : 1 (%s)\n", desktop ? "white" : "black",
            lowest.ratio, lowest.label.c_str());
        EXPECT_GE(lowest.ratio, 4.5)
            << "over " << (desktop ? "white" : "black") << ", key " << lowest.label;
    }
}

TEST_F(KeyboardInputTest, ExitWhileTheKeyboardIsShownEndsTheApplication)
{
    harness.press(kRemoteKeyboard);
    harness.press(kRemoteExit);
    EXPECT_TRUE(harness.app().IsTerminating());
    EXPECT_EQ(harness.finish(), 0);
}

struct PlacementCase {
    const char* name;
    unsigned long outputIndex; // CascadeScreen resolution
    uint32_t overscan;
    bool bPointerRight; // the pointer moved into the right half first
    CascadePoint at;
};

void PrintTo(const PlacementCase& c, std::ostream* os)
{
    *os << c.name;
}

class KeyboardPlacementTest : public testing::TestWithParam<PlacementCase> {
protected:
    void TearDown() override
    {
        CascadeScreen::SelectOutputResolution(1);
        CascadeScreen::SelectOverscan(0);
    }
};

// At (750, 24), scaled with the output, while the pointer is in the left half (it starts in the
// middle); mirrored into the left half when the pointer is in the right one; always inside the
// part of the screen the TV shows.
TEST_P(KeyboardPlacementTest, ShowsTheKeyboardAwayFromThePointerInsideTheSafeArea)
{
    ASSERT_TRUE(CascadeScreen::SelectOutputResolution(GetParam().outputIndex));
    ASSERT_TRUE(CascadeScreen::SelectOverscan(GetParam().overscan));
    AppHarness harness;
    harness.startConnected(64, 48);
    if (GetParam().bPointerRight)
        harness.press(kRemoteRight);
    harness.press(kRemoteKeyboard);
    auto& keyboard = *static_cast<KeyboardWindow*>(harness.window().GetChildren().at(0));
    const CascadeRect rect = keyboard.GetRectAbsolute();
    EXPECT_EQ(CascadePoint(rect.x, rect.y), GetParam().at);
    const CascadeRect safe = CascadeScreen().GetSafeRect();
    EXPECT_EQ(rect.Intersect(safe), rect);
}

INSTANTIATE_TEST_SUITE_P(Outputs, KeyboardPlacementTest,
    testing::Values(PlacementCase { "Output720x480", 0, 0, false, { 500, 16 } },
        PlacementCase { "Output720x480Overscan5", 0, 5, false, { 493, 16 } },
        PlacementCase { "Output1280x720", 1, 0, false, { 750, 24 } },
        PlacementCase { "Output1280x720PointerRight", 1, 0, true, { 222, 24 } },
        PlacementCase { "Output1920x1080", 2, 0, false, { 1125, 36 } }),
    [](const testing::TestParamInfo<PlacementCase>& info) { return info.param.name; });

} // namespace
