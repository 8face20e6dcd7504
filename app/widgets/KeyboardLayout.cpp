#include "KeyboardLayout.h"

#include <algorithm>

namespace {

// Follows the keyboard's placement rule (a key goes where the cursor stands; the row breaks once
// the cursor reaches the tenth column) to find how far right the keys reach.
uint32_t columnsSpanned(const KeyboardLayout& layout)
{
    uint32_t x = 0;
    uint32_t right = 0;
    auto place = [&](uint32_t width) {
        right = std::max(right, x + width);
        x += width;
        if (x >= kKeyboardLettersPerRow)
            x = 0;
    };
    for (size_t i = 0; i < layout.unshifted.size(); ++i)
        place(1);
    for (const std::string& bigKey : layout.bigKeys)
        place(keyboardKeyWidth(bigKey));
    x = 0;
    for (const KeyboardRowKey& key : layout.lastRow)
        place(key.width);
    return right;
}

} // namespace

KeyboardLayout makeKeyboardLayout(uint32_t flags)
{
    KeyboardLayout layout;
    const bool hasShift = flags & (kKbdShiftKey | kKbdShiftedDigits);
    if (flags & kKbdNumberRow) {
        layout.unshifted += "1234567890";
        layout.shifted += (flags & kKbdShiftedDigits) ? "!@#$%^&*()" : "1234567890";
        layout.rows += 1;
    }
    if (flags & kKbdQwerty) {
        layout.unshifted += "qwertyuiopasdfghjkl zxcvbnm";
        layout.shifted += "QWERTYUIOPASDFGHJKL ZXCVBNM";
        layout.rows += 3;
    } else {
        layout.unshifted += "abcdefghijklmnopqrstuvwxyz,./;'[]\\- =`";
        layout.shifted += "ABCDEFGHIJKLMNOPQRSTUVWXYZ<>?:\"{}|_ +~";
        layout.rows += 4;
    }
    // Without a Shift key the keyboard only ever shows the shifted labels.
    if (!hasShift)
        layout.unshifted = layout.shifted;

    if (hasShift)
        layout.bigKeys.push_back("Shift");
    if (flags & kKbdSpaceKey)
        layout.bigKeys.push_back("Space");
    if (flags & kKbdBackKey)
        layout.bigKeys.push_back("Back");
    if (flags & kKbdDoneKey)
        layout.bigKeys.push_back("Done");
    // A lone big key follows the last character key; two or more get a row of their own.
    if (layout.bigKeys.size() >= 2)
        layout.rows += 1;
    if (flags & kKbdControlRow)
        layout.lastRow = { { "Enter", kKeyboardBigKeyWidth }, { "Tab", kKeyboardBigKeyWidth },
            { "Esc", kKeyboardBigKeyWidth } };
    else if (flags & kKbdRememberKey)
        layout.lastRow = { { "Remember", 5 } }; // its label is longer than three keys hold
    if (!layout.lastRow.empty())
        layout.rows += 1;
    // Where host:display is typed the colon is one key away, not Shift and ';' and Shift.
    if (flags & kKbdColonKey) {
        if (layout.lastRow.empty())
            layout.bigKeys.push_back(":");
        else
            layout.lastRow.push_back({ ":", 1 });
    }
    layout.columns = columnsSpanned(layout);
    return layout;
}
