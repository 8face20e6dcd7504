// The on-screen keyboard on its own, as a top-level window on the headless backend: its keys,
// what Select types, Shift, and how it paints.
#include "HeadlessBackend.h"
#include "KeyboardWindow.h"
#include "trevalo_app_harness.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>

namespace {

using LilTextWindow = KeyboardWindow::LilTextWindow;

struct ExpectedKey {
    const char* label;
    CascadeRect rect;
};

struct GridCase {
    uint32_t flags;
    CascadeDims dims;
    size_t keyCount;
    std::vector<ExpectedKey> keys; // some keys and their rectangles
    std::vector<CascadePoint> emptyCells; // top-left corners of cells without a key
};

// A readable, stable name for the case in test lists.
void PrintTo(const GridCase& c, std::ostream* os)
{
    *os << "flags " << c.flags;
}

std::vector<LilTextWindow*> keysOf(const KeyboardWindow& keyboard)
{
    std::vector<LilTextWindow*> keys;
    for (CascadeWindow* child : keyboard.GetChildren())
        keys.push_back(static_cast<LilTextWindow*>(child));
    return keys;
}

const LilTextWindow* keyAt(const KeyboardWindow& keyboard, const CascadePoint& point)
{
    for (const LilTextWindow* key : keysOf(keyboard))
        if (key->GetRectRelative().PointInRect(point))
            return key;
    return nullptr;
}

class KeyboardGridTest : public testing::TestWithParam<GridCase> { };

TEST_P(KeyboardGridTest, CreateDividesTheNaturalSizeIntoKeys)
{
    const GridCase& c = GetParam();
    KeyboardWindow keyboard(c.flags);
    EXPECT_EQ(keyboard.GetDims(), c.dims);
    keyboard.SetRectAbsolute(CascadeRect(0, 0, c.dims.w, c.dims.h));
    keyboard.Create();

    EXPECT_EQ(keyboard.GetChildren().size(), c.keyCount);
    for (const ExpectedKey& expected : c.keys) {
        const LilTextWindow* key = keyAt(keyboard, CascadePoint(expected.rect.x, expected.rect.y));
        ASSERT_NE(key, nullptr) << expected.label;
        EXPECT_EQ(key->GetText().str(), expected.label);
        EXPECT_EQ(key->GetRectRelative(), expected.rect) << expected.label;
    }
    for (const CascadePoint& cell : c.emptyCells)
        EXPECT_EQ(keyAt(keyboard, cell), nullptr) << cell.x << ", " << cell.y;
}

INSTANTIATE_TEST_SUITE_P(Flags, KeyboardGridTest,
    testing::Values(
        // Digits, alphabetical letters and punctuation, big keys; the panel reaches as far as
        // Shift, one key past the ten columns.
        GridCase { 126, { 308, 168 }, 51,
            { { "1", { 0, 0, 28, 28 } }, { "0", { 252, 0, 28, 28 } }, { "a", { 0, 28, 28, 28 } },
                { ";", { 252, 84, 28, 28 } }, { "'", { 0, 112, 28, 28 } },
                { "=", { 168, 112, 28, 28 } }, { "`", { 196, 112, 28, 28 } },
                { "Shift", { 224, 112, 84, 28 } }, { "Space", { 0, 140, 84, 28 } },
                { "Back", { 84, 140, 84, 28 } }, { "Done", { 168, 140, 84, 28 } } },
            { { 140, 112 }, { 252, 140 } } },
        // The main window's keyboard: the same keys, and a row of Enter, Tab and Esc below.
        GridCase { 126 | kKbdControlRow, { 308, 196 }, 54,
            { { "1", { 0, 0, 28, 28 } }, { "Shift", { 224, 112, 84, 28 } },
                { "Done", { 168, 140, 84, 28 } }, { "Enter", { 0, 168, 84, 28 } },
                { "Tab", { 84, 168, 84, 28 } }, { "Esc", { 168, 168, 84, 28 } } },
            { { 252, 140 }, { 252, 168 } } },
        // QWERTY: the blank after "l" leaves column 9 of row 2 empty; Shift ends row 3.
        GridCase { 0x7F, { 280, 140 }, 40,
            { { "q", { 0, 28, 28, 28 } }, { "l", { 224, 56, 28, 28 } }, { "z", { 0, 84, 28, 28 } },
                { "Shift", { 196, 84, 84, 28 } }, { "Space", { 0, 112, 84, 28 } },
                { "Back", { 84, 112, 84, 28 } }, { "Done", { 168, 112, 84, 28 } } },
            { { 252, 56 }, { 252, 112 } } },
        // No Shift key: only the shifted labels, and the lone Done key follows the last
        // character key without a row of its own.
        GridCase { 0x42, { 308, 140 }, 48,
            { { "1", { 0, 0, 28, 28 } }, { "A", { 0, 28, 28, 28 } }, { "<", { 168, 84, 28, 28 } },
                { "\"", { 0, 112, 28, 28 } }, { "~", { 196, 112, 28, 28 } },
                { "Done", { 224, 112, 84, 28 } } },
            { { 140, 112 } } }),
    [](const testing::TestParamInfo<GridCase>& info) {
        return "Flags0x" + [](uint32_t flags) {
            char hex[9];
            std::snprintf(hex, sizeof hex, "%02X", flags);
            return std::string(hex);
        }(info.param.flags);
    });

// A keyboard shown on its own with the focus on its first key; typed texts are recorded.
class KeyboardWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(app.Start(backend));
        const CascadeDims dims = keyboard.GetDims();
        keyboard.SetRectAbsolute(CascadeRect(0, 0, dims.w, dims.h));
        keyboard.RegisterOnEntryCallback(record, &typed);
        keyboard.Create();
        keyboard.Materialize(kAppNormal);
        keyboard.Activate();
        app.RunUntilIdle();
    }
    void TearDown() override { app.Finish(); }

    static void record(const CascadeString& text, void* pTyped)
    {
        static_cast<std::vector<std::string>*>(pTyped)->push_back(text.str());
    }
    void press(unsigned long key)
    {
        backend.FeedKey(key);
        app.RunUntilIdle();
    }
    void pressAll(std::initializer_list<unsigned long> keys)
    {
        for (unsigned long key : keys)
            press(key);
    }
    std::string labels()
    {
        std::string text;
        for (const LilTextWindow* key : keysOf(keyboard))
            text += key->GetText().GetLength() == 1 ? key->GetText().str() : "|";
        return text;
    }

    HeadlessBackend backend;
    CascadeApp app;
    KeyboardWindow keyboard { 126 | kKbdControlRow };
    std::vector<std::string> typed;
};

TEST_F(KeyboardWindowTest, SelectTypesTheHighlightedKeyAndTheBigKeys)
{
    press(kRemoteSelect); // "1"
    pressAll({ kRemoteDown, kRemoteSelect }); // "a"
    pressAll({ kRemoteDown, kRemoteDown, kRemoteDown, kRemoteDown, kRemoteSelect }); // Space
    pressAll({ kRemoteRight, kRemoteSelect }); // Back
    pressAll({ kRemoteRight, kRemoteSelect }); // Done
    pressAll({ kRemoteDown, kRemoteSelect }); // Esc, below Done
    pressAll({ kRemoteLeft, kRemoteSelect }); // Tab
    pressAll({ kRemoteLeft, kRemoteSelect }); // Enter
    press(kRemoteKeyboard); // Done, whatever is highlighted
    EXPECT_EQ(typed,
        (std::vector<std::string> {
            "1", "a", " ", "Back", "Done", "Esc", "Tab", "Enter", "Done" }));
}

TEST_F(KeyboardWindowTest, ShiftRelabelsTheCharacterKeysUntilSelectedAgain)
{
    const std::string unshifted = "1234567890abcdefghijklmnopqrstuvwxyz,./;'[]\\-=`|||||||";
    const std::string shifted = "!@#$%^&*()ABCDEFGHIJKLMNOPQRSTUVWXYZ<>?:\"{}|_+~|||||||";
    EXPECT_EQ(labels(), unshifted);

    // From "1" down to row 4 and right past the gap to Shift.
    pressAll({ kRemoteDown, kRemoteDown, kRemoteDown, kRemoteDown, kRemoteRight, kRemoteRight,
        kRemoteRight, kRemoteRight, kRemoteRight, kRemoteRight, kRemoteRight });
    press(kRemoteSelect);
    EXPECT_EQ(labels(), shifted);
    EXPECT_TRUE(typed.empty());

    // Shift stays on after typing: up from Shift, in its first column, is "/" shifted, then
    // "s" shifted.
    pressAll({ kRemoteUp, kRemoteSelect, kRemoteUp, kRemoteSelect });
    EXPECT_EQ(typed, (std::vector<std::string> { "?", "S" }));
    pressAll({ kRemoteDown, kRemoteDown, kRemoteSelect });
    EXPECT_EQ(labels(), unshifted);
}

TEST_F(KeyboardWindowTest, OtherKeysGoOnToTheOwner)
{
    EXPECT_FALSE(keyboard.OnKeyDown(kRemoteExit));
    EXPECT_FALSE(keyboard.OnKeyDown(kRemoteKeymap));
    EXPECT_TRUE(keyboard.OnKeyDown(kRemoteSelect));
}

TEST(KeyboardWindowBeforeCreateTest, SelectWithoutKeysIsHandledAndTypesNothing)
{
    KeyboardWindow keyboard(126);
    bool bTyped = false;
    keyboard.RegisterOnEntryCallback(
        [](const CascadeString&, void* p) { *static_cast<bool*>(p) = true; }, &bTyped);
    EXPECT_TRUE(keyboard.OnKeyDown(kRemoteSelect));
    EXPECT_FALSE(bTyped);
}

// The highlighted key is filled, inside a ring of the panel; no other key is.
TEST_F(KeyboardWindowTest, OnlyTheFocusedKeyIsFilled)
{
    const CascadeBitmap frame = backend.ComposeFrame();
    EXPECT_TRUE(apptest::colorNear(frame.GetPixel(2, 2), 253, 253, 0)) << "the focused key";
    EXPECT_TRUE(apptest::colorNear(frame.GetPixel(0, 0), 40, 40, 120)) << "the ring around it";
    EXPECT_TRUE(apptest::colorNear(frame.GetPixel(30, 2), 40, 40, 120)) << "the next key";

    press(kRemoteRight);
    const CascadeBitmap moved = backend.ComposeFrame();
    EXPECT_TRUE(apptest::colorNear(moved.GetPixel(2, 2), 40, 40, 120));
    EXPECT_TRUE(apptest::colorNear(moved.GetPixel(30, 2), 253, 253, 0));
}

struct ColumnCase {
    const char* name;
    std::vector<unsigned long> moves; // from "1"
    std::string typed;
};

void PrintTo(const ColumnCase& c, std::ostream* os)
{
    *os << c.name;
}

class KeyboardColumnTest : public KeyboardWindowTest,
                           public testing::WithParamInterface<ColumnCase> { };

// Up and down keep to the column where they started, through the wide keys and the gap.
TEST_P(KeyboardColumnTest, UpAndDownKeepTheColumn)
{
    for (unsigned long key : GetParam().moves)
        press(key);
    press(kRemoteSelect);
    ASSERT_EQ(typed.size(), 1u);
    EXPECT_EQ(typed[0], GetParam().typed);
}

INSTANTIATE_TEST_SUITE_P(Moves, KeyboardColumnTest,
    testing::Values(
        // Down from "'" (column 0) to Space and Enter and back up lands on "'" again, not "[".
        ColumnCase { "BackUpFromTheWideKeys",
            { kRemoteDown, kRemoteDown, kRemoteDown, kRemoteDown, kRemoteDown, kRemoteDown,
                kRemoteUp, kRemoteUp },
            "'" },
        // Column 2 ("3"): down to "]", through Space, and up again.
        ColumnCase { "ThroughSpaceToTheThirdColumn",
            { kRemoteRight, kRemoteRight, kRemoteDown, kRemoteDown, kRemoteDown, kRemoteDown,
                kRemoteDown, kRemoteUp },
            "]" },
        // Column 5 has no key in row 4: down from "6" goes to the nearest, then on to Back.
        ColumnCase { "AcrossTheGap",
            { kRemoteRight, kRemoteRight, kRemoteRight, kRemoteRight, kRemoteRight, kRemoteDown,
                kRemoteDown, kRemoteDown, kRemoteDown, kRemoteDown },
            "Back" },
        // A move across starts a new column: from Done (column 6) left to Back, up to "\\".
        ColumnCase { "AcrossStartsANewColumn",
            { kRemoteDown, kRemoteDown, kRemoteDown, kRemoteDown, kRemoteDown, kRemoteRight,
                kRemoteRight, kRemoteLeft, kRemoteUp },
            "\\" }),
    [](const testing::TestParamInfo<ColumnCase>& info) { return info.param.name; });

// The remote's number keys type their digits wherever the highlight is.
TEST_F(KeyboardWindowTest, NumberKeysTypeTheirDigits)
{
    pressAll({ kRemoteDown, kRemoteDigit0 + 1, kRemoteDigit0 + 9, kRemoteDigit0 });
    EXPECT_EQ(typed, (std::vector<std::string> { "1", "9", "0" }));
}

// Shift reaches one key past the ten columns: the panel holds it and its highlight, and
// nothing is drawn beyond the panel.
TEST_F(KeyboardWindowTest, ThePanelHoldsShiftAndItsHighlight)
{
    const CascadeRect panel = keyboard.GetRectAbsolute();
    for (const LilTextWindow* key : keysOf(keyboard))
        EXPECT_EQ(key->GetRectAbsolute().Intersect(panel), key->GetRectAbsolute())
            << key->GetText().str();

    pressAll({ kRemoteDown, kRemoteDown, kRemoteDown, kRemoteDown });
    for (int i = 0; i < 7; ++i)
        press(kRemoteRight);
    ASSERT_EQ(static_cast<LilTextWindow*>(CascadeWindow::GetFocus())->GetText().str(), "Shift");
    const CascadeBitmap frame = backend.ComposeFrame();
    EXPECT_TRUE(apptest::colorNear(frame.GetPixel(panel.w - 3, 137), 253, 253, 0))
        << "the highlight's corner, inside the panel";
    for (uint32_t y = 0; y < panel.h + 2; ++y)
        EXPECT_TRUE(apptest::colorNear(frame.GetPixel(panel.w, y), 0, 0, 0)) << "drawn at y " << y;
}

} // namespace
