#include "Keymaps.h"

#include "CascadeRemoteKeys.h"

namespace {

// X11 keysyms, the values RFB key events carry.
constexpr uint32_t kKeysymReturn = 0xFF0D;
constexpr uint32_t kKeysymEscape = 0xFF1B;
constexpr uint32_t kKeysymLeft = 0xFF51;
constexpr uint32_t kKeysymUp = 0xFF52;
constexpr uint32_t kKeysymRight = 0xFF53;
constexpr uint32_t kKeysymDown = 0xFF54;
constexpr uint32_t kKeysymPrior = 0xFF55;
constexpr uint32_t kKeysymNext = 0xFF56;
constexpr uint32_t kKeysymF4 = 0xFFC1;
constexpr uint32_t kKeysymAltL = 0xFFE9;

Action keyPress(uint32_t key, uint32_t modifier = 0)
{
    return { .key = key, .keyModifier = modifier };
}
Action click(int32_t button)
{
    return { .mouseButton = button };
}
Action step(int32_t x, int32_t y)
{
    return { .mouseX = x, .mouseY = y };
}

} // namespace

Keymap makeWebKeymap()
{
    return {
        { kRemotePageDown, keyPress(kKeysymNext) },
        { kRemotePageUp, keyPress(kKeysymPrior) },
        { kRemoteBack, keyPress(kKeysymLeft, kKeysymAltL) },
        { kRemoteClose, keyPress(kKeysymF4, kKeysymAltL) },
        { kRemoteSelect, click(1) },
        { kRemoteMiddleButton, click(2) },
        { kRemoteRightButton, click(3) },
        { kRemoteRight, step(1, 0) },
        { kRemoteLeft, step(-1, 0) },
        { kRemoteDown, step(0, 1) },
        { kRemoteUp, step(0, -1) },
    };
}

Keymap makeMythTVKeymap()
{
    return {
        { kRemotePageDown, keyPress(kKeysymNext) },
        { kRemotePageUp, keyPress(kKeysymPrior) },
        { kRemoteClose, keyPress(kKeysymEscape) },
        { kRemoteSelect, keyPress(kKeysymReturn) },
        { kRemoteMiddleButton, click(2) },
        { kRemoteRightButton, click(3) },
        { kRemoteRight, keyPress(kKeysymRight) },
        { kRemoteLeft, keyPress(kKeysymLeft) },
        { kRemoteDown, keyPress(kKeysymDown) },
        { kRemoteUp, keyPress(kKeysymUp) },
    };
}

KeymapDirectory makeKeymaps()
{
    return { { "MythTV", makeMythTVKeymap() }, { "Web", makeWebKeymap() } };
}
