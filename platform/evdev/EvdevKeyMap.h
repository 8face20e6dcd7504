// Linux input key codes (KEY_OK ...) to remote codes: the default map of TV remotes (OK, the
// arrows, Back, Exit, Menu, the number, channel and colour keys ...) with the "evdev.<KEY_ name>"
// overrides of the platform settings applied over it. Immutable once built, so any thread may look
// up.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class EvdevKeyMap {
public:
    // The default map with the overrides applied; an override whose key or code name is not
    // known is reported on stderr and skipped.
    explicit EvdevKeyMap(const std::vector<std::pair<std::string, std::string>>& overrides);

    // The remote code for a KEY_ code, or 0 when the key has none.
    unsigned long Lookup(uint16_t key) const;

private:
    std::map<uint16_t, unsigned long> m_codes;
};
