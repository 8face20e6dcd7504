// The on-screen keyboard's layout as its construction flags choose it: the unshifted and shifted
// label strings (a blank is a one-key gap), the big keys, the number of rows and the width in
// keys that the placed keys span. Pure values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum KeyboardFlags : uint32_t {
    kKbdQwerty = 0x01, // QWERTY letters only; else alphabetical letters and punctuation
    kKbdNumberRow = 0x02, // a first row of the ten digits
    kKbdShiftKey = 0x04, // a Shift key
    kKbdShiftedDigits = 0x08, // a Shift key, and the digit row shifts to symbols
    kKbdSpaceKey = 0x10,
    kKbdBackKey = 0x20,
    kKbdDoneKey = 0x40,
    kKbdControlRow = 0x80, // a last row of Enter, Tab and Esc
    kKbdRememberKey = 0x100, // a last row of one wide "Remember" key
    kKbdColonKey = 0x200, // a ':' that needs no Shift, at the end of the last row
};

// A key of the last row: its label and its width in keys.
struct KeyboardRowKey {
    std::string label;
    uint32_t width;
    bool operator==(const KeyboardRowKey&) const = default;
};

struct KeyboardLayout {
    std::string unshifted; // labels of the character keys, position by position
    std::string shifted; // same length; the labels while Shift is on
    // "Shift", "Space", "Back", "Done" as present, in order; then the ':' key when the
    // keyboard has one and no last row, so that it ends the big keys' row.
    std::vector<std::string> bigKeys;
    std::vector<KeyboardRowKey> lastRow; // Enter, Tab and Esc, or Remember, or none; then ':'
    uint32_t rows = 0;
    // Keys from the left edge to the right end of the rightmost key: a big key that starts near
    // the end of a row reaches past the ten columns.
    uint32_t columns = 0;
};

constexpr uint32_t kKeyboardLettersPerRow = 10;
constexpr uint32_t kKeyboardBigKeyWidth = 3; // in keys

// The width in keys of a key by its label: one for a character, kKeyboardBigKeyWidth else.
constexpr uint32_t keyboardKeyWidth(const std::string& label)
{
    return label.size() >= 2 ? kKeyboardBigKeyWidth : 1;
}

KeyboardLayout makeKeyboardLayout(uint32_t flags);
