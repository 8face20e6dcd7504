#include "KeyboardLayout.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

struct LayoutCase {
    uint32_t flags;
    const char* unshifted;
    const char* shifted;
    std::vector<std::string> bigKeys;
    uint32_t rows;
};

// A readable, stable name for the case in test lists.
void PrintTo(const LayoutCase& c, std::ostream* os)
{
    *os << "flags " << c.flags;
}

class KeyboardLayoutTest : public testing::TestWithParam<LayoutCase> { };

TEST_P(KeyboardLayoutTest, BuildsLabelsBigKeysAndRows)
{
    const LayoutCase& c = GetParam();
    const KeyboardLayout layout = makeKeyboardLayout(c.flags);
    EXPECT_EQ(layout.unshifted, c.unshifted);
    EXPECT_EQ(layout.shifted, c.shifted);
    EXPECT_EQ(layout.unshifted.size(), layout.shifted.size());
    EXPECT_EQ(layout.bigKeys, c.bigKeys);
    EXPECT_EQ(layout.rows, c.rows);
}

INSTANTIATE_TEST_SUITE_P(Flags, KeyboardLayoutTest,
    testing::Values(
        // The main window's keyboard: digits shifting to symbols, alphabetical, all big keys.
        LayoutCase { 0x7E, "1234567890abcdefghijklmnopqrstuvwxyz,./;'[]\\- =`",
            "!@#$%^&*()ABCDEFGHIJKLMNOPQRSTUVWXYZ<>?:\"{}|_ +~",
            { "Shift", "Space", "Back", "Done" }, 6 },
        // QWERTY with digits that stay digits under Shift.
        LayoutCase { 0x7F, "1234567890qwertyuiopasdfghjkl zxcvbnm",
            "!@#$%^&*()QWERTYUIOPASDFGHJKL ZXCVBNM", { "Shift", "Space", "Back", "Done" }, 5 },
        // No Shift key: only the shifted labels; a lone Done key adds no row.
        LayoutCase { 0x42, "1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZ<>?:\"{}|_ +~",
            "1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZ<>?:\"{}|_ +~", { "Done" }, 5 },
        // A Shift key without shifted digits keeps the digit row as digits.
        LayoutCase { 0x07, "1234567890qwertyuiopasdfghjkl zxcvbnm",
            "1234567890QWERTYUIOPASDFGHJKL ZXCVBNM", { "Shift" }, 4 }));

// The last row comes below everything else; Shift, starting at column 8, makes the panel 11
// keys wide.
TEST(KeyboardLastRowTest, ControlKeysOrRememberAddARowOfTheirOwn)
{
    const KeyboardLayout control = makeKeyboardLayout(0x7E | kKbdControlRow);
    EXPECT_EQ(control.lastRow,
        (std::vector<KeyboardRowKey> { { "Enter", 3 }, { "Tab", 3 }, { "Esc", 3 } }));
    EXPECT_EQ(control.rows, 7u);
    EXPECT_EQ(control.columns, 11u);
    const KeyboardLayout remember = makeKeyboardLayout(0x7E | kKbdRememberKey);
    EXPECT_EQ(remember.lastRow, (std::vector<KeyboardRowKey> { { "Remember", 5 } }));
    EXPECT_EQ(remember.rows, 7u);
    EXPECT_EQ(makeKeyboardLayout(0x07).columns, 10u);
}

// The colon ends the last row: after Esc or Remember, or after Done where there is no last row.
TEST(KeyboardLastRowTest, TheColonKeyEndsTheLastRow)
{
    const KeyboardLayout control = makeKeyboardLayout(0x7E | kKbdControlRow | kKbdColonKey);
    EXPECT_EQ(control.lastRow.back(), (KeyboardRowKey { ":", 1 }));
    EXPECT_EQ(control.rows, 7u);
    EXPECT_EQ(control.columns, 11u);
    EXPECT_EQ(makeKeyboardLayout(0x7E | kKbdRememberKey | kKbdColonKey).lastRow.back(),
        (KeyboardRowKey { ":", 1 }));
    const KeyboardLayout plain = makeKeyboardLayout(0x7E | kKbdColonKey);
    EXPECT_EQ(plain.bigKeys, (std::vector<std::string> { "Shift", "Space", "Back", "Done", ":" }));
    EXPECT_EQ(plain.rows, 6u);
}

} // namespace
