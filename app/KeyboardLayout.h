// The on-screen keyboard's layout as its construction flags choose it: the unshifted and shifted
// label strings (a blank is a one-key gap), the big keys and the number of rows. Pure values.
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
};

struct KeyboardLayout {
    std::string unshifted; // labels of the character keys, position by position
    std::string shifted; // same length; the labels while Shift is on
    std::vector<std::string> bigKeys; // "Shift", "Space", "Back", "Done" as present, in order
    uint32_t rows = 0;
};

constexpr uint32_t kKeyboardLettersPerRow = 10;

KeyboardLayout makeKeyboardLayout(uint32_t flags);
