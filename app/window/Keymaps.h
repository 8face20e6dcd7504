// The remote control's keymaps: what the remote desktop receives for each remote button.
// Built once with the main window and read-only afterwards; framework's thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>

// One keymap entry, of exactly one kind: a key press when key is non-zero, else a click when
// mouseButton is non-zero, else a pointer step by (mouseX, mouseY) times the pointer velocity.
struct Action {
    uint32_t key = 0; // X11 keysym pressed and released
    uint32_t keyModifier = 0; // X11 keysym held around key; 0 for none
    int32_t mouseButton = 0; // 1 to 3
    int32_t mouseX = 0; // step direction: -1, 0 or +1
    int32_t mouseY = 0;
};

// Remote key code to action; a code without an entry does nothing.
using Keymap = std::map<uint32_t, Action>;
// Keymap name to table, in byte-wise name order.
using KeymapDirectory = std::map<std::string, Keymap>;

// "Web": moves and clicks the remote pointer, sends page keys and Alt combinations.
Keymap makeWebKeymap();
// "MythTV": cursor keys, Return and Escape for the media-centre program of that name.
Keymap makeMythTVKeymap();
// Every keymap by its name, as "-m" names them: "MythTV" and "Web".
KeymapDirectory makeKeymaps();
