#include "KeyboardLayout.h"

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
    return layout;
}
