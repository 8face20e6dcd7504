// Keyboard keys to remote codes: the default map (arrows, Return and keypad Enter, Backspace,
// Page Up and Down, Tab, F1 to F3, F10, Delete, Escape, the digits) with the "key.<SDL key name>"
// overrides of the platform settings applied over it. Framework thread.
#pragma once

#include <SDL_keycode.h>
#include <map>
#include <string>
#include <utility>
#include <vector>

class SdlKeyMap {
public:
    // The default map with the overrides applied; an override whose key or code name is not
    // known is reported on stderr and skipped.
    explicit SdlKeyMap(const std::vector<std::pair<std::string, std::string>>& overrides);

    // The remote code for key, or 0 when the key has none.
    unsigned long Lookup(SDL_Keycode key) const;

private:
    std::map<SDL_Keycode, unsigned long> m_codes;
};
