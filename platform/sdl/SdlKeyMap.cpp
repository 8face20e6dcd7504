#include "SdlKeyMap.h"

#include "CascadeRemoteKeyNames.h"
#include "CascadeRemoteKeys.h"
#include "CascadeSettingWarning.h"

#include <SDL_keyboard.h>

namespace {

const std::pair<SDL_Keycode, unsigned long> kDefaultMap[] = {
    { SDLK_UP, kRemoteUp },
    { SDLK_DOWN, kRemoteDown },
    { SDLK_LEFT, kRemoteLeft },
    { SDLK_RIGHT, kRemoteRight },
    { SDLK_RETURN, kRemoteSelect },
    { SDLK_KP_ENTER, kRemoteSelect },
    { SDLK_BACKSPACE, kRemoteBack },
    { SDLK_PAGEUP, kRemotePageUp },
    { SDLK_PAGEDOWN, kRemotePageDown },
    { SDLK_TAB, kRemoteKeymap },
    { SDLK_F1, kRemoteKeyboard },
    { SDLK_F2, kRemoteMiddleButton },
    { SDLK_F3, kRemoteRightButton },
    { SDLK_DELETE, kRemoteClose },
    { SDLK_ESCAPE, kRemoteExit },
    { SDLK_F10, kRemoteMenu },
};

// The digit keys of the main block and of the keypad (whose 0 follows its 9).
void addDigitKeys(std::map<SDL_Keycode, unsigned long>& codes)
{
    const SDL_Keycode keypad[] = { SDLK_KP_0, SDLK_KP_1, SDLK_KP_2, SDLK_KP_3, SDLK_KP_4, SDLK_KP_5,
        SDLK_KP_6, SDLK_KP_7, SDLK_KP_8, SDLK_KP_9 };
    for (unsigned long digit = 0; digit < 10; ++digit) {
        codes[SDL_Keycode(SDLK_0 + digit)] = kRemoteDigit0 + digit;
        codes[keypad[digit]] = kRemoteDigit0 + digit;
    }
}

} // namespace

SdlKeyMap::SdlKeyMap(const std::vector<std::pair<std::string, std::string>>& overrides)
    : m_codes(std::begin(kDefaultMap), std::end(kDefaultMap))
{
    addDigitKeys(m_codes);
    for (const auto& [keyName, codeName] : overrides) {
        const SDL_Keycode key = SDL_GetKeyFromName(keyName.c_str());
        const unsigned long code = CascadeRemoteCodeFromName(codeName);
        if (key == SDLK_UNKNOWN || code == 0) {
            CascadeWarnUnusableSetting("key." + keyName, codeName, "ignored");
            continue;
        }
        m_codes[key] = code;
    }
}

unsigned long SdlKeyMap::Lookup(SDL_Keycode key) const
{
    const auto found = m_codes.find(key);
    return found == m_codes.end() ? 0 : found->second;
}
