#include "EvdevKeyMap.h"

#include "CascadeRemoteKeyNames.h"
#include "CascadeRemoteKeys.h"
#include "CascadeSettingWarning.h"

#include <libevdev/libevdev.h>
#include <linux/input-event-codes.h>

namespace {

const std::pair<uint16_t, unsigned long> kDefaultMap[] = {
    { KEY_OK, kRemoteSelect },
    { KEY_SELECT, kRemoteSelect },
    { KEY_ENTER, kRemoteSelect },
    { KEY_UP, kRemoteUp },
    { KEY_DOWN, kRemoteDown },
    { KEY_LEFT, kRemoteLeft },
    { KEY_RIGHT, kRemoteRight },
    { KEY_BACK, kRemoteBack },
    { KEY_BACKSPACE, kRemoteBack },
    { KEY_EXIT, kRemoteExit },
    { KEY_HOME, kRemoteExit },
    { KEY_ESC, kRemoteExit },
    { KEY_PAGEUP, kRemotePageUp },
    { KEY_PAGEDOWN, kRemotePageDown },
    { KEY_CHANNELUP, kRemotePageUp },
    { KEY_CHANNELDOWN, kRemotePageDown },
    { KEY_MENU, kRemoteMenu },
    { KEY_KEYBOARD, kRemoteKeyboard },
    { KEY_INFO, kRemoteKeymap },
    { KEY_TAB, kRemoteKeymap },
    { KEY_RED, kRemoteClose },
    { KEY_GREEN, kRemoteMiddleButton },
    { KEY_YELLOW, kRemoteRightButton },
    { KEY_BLUE, kRemoteKeymap },
};

// The number keys of remotes (KEY_NUMERIC_n) and of keyboards (KEY_1 to KEY_9, then KEY_0).
void addDigitKeys(std::map<uint16_t, unsigned long>& codes)
{
    const uint16_t keyboard[]
        = { KEY_0, KEY_1, KEY_2, KEY_3, KEY_4, KEY_5, KEY_6, KEY_7, KEY_8, KEY_9 };
    for (unsigned long digit = 0; digit < 10; ++digit) {
        codes[keyboard[digit]] = kRemoteDigit0 + digit;
        codes[uint16_t(KEY_NUMERIC_0 + digit)] = kRemoteDigit0 + digit;
    }
}

} // namespace

EvdevKeyMap::EvdevKeyMap(const std::vector<std::pair<std::string, std::string>>& overrides)
    : m_codes(std::begin(kDefaultMap), std::end(kDefaultMap))
{
    addDigitKeys(m_codes);
    for (const auto& [keyName, codeName] : overrides) {
        const int key = libevdev_event_code_from_name(EV_KEY, keyName.c_str());
        const unsigned long code = CascadeRemoteCodeFromName(codeName);
        if (key < 0 || code == 0) {
            CascadeWarnUnusableSetting("evdev." + keyName, codeName, "ignored");
            continue;
        }
        m_codes[uint16_t(key)] = code;
    }
}

unsigned long EvdevKeyMap::Lookup(uint16_t key) const
{
    const auto found = m_codes.find(key);
    return found == m_codes.end() ? 0 : found->second;
}
