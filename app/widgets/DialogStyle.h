// The look the TV's dialogs share: a dark blue panel, a yellow title, white text, the system
// font.
#pragma once

#include "Cascade.h"

#include <cstdint>

constexpr CascadeColor kDialogPanelColor(0, 0, 128, 230);
constexpr CascadeColor kDialogTitleColor(253, 253, 0, 255);
constexpr CascadeColor kDialogTextColor(255, 255, 255, 255);

// The text broken at blanks into lines no wider than width (a single longer word is a line of
// its own, cut when drawn).
std::vector<std::string> wrapToWidth(
    const CascadeFont& font, const std::string& text, uint32_t width);

inline CascadeFont dialogFont(uint32_t points)
{
    return CascadeFont(CascadeFont::Attributes("system", kNormal, points));
}
