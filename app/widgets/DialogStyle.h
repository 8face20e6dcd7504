// The look the TV's panels share (the picker, the notices, the dialogs, the session menu and the
// on-screen keyboard): opaque, so that what they say reads the same over any desktop; dark blue
// panels, yellow titles, white text, light hints, and a filled yellow highlight with black
// text on it. Every text and the highlight stand at least 4.5:1 against what is behind them.
#pragma once

#include "Cascade.h"
#include "UiLayout.h"

#include <cstdint>

constexpr CascadeColor kDialogPanelColor(0, 0, 128, 255);
// A notice is a shade darker, so that a dialog over it stands apart.
constexpr CascadeColor kNoticePanelColor(0, 0, 96, 255);
constexpr CascadeColor kDialogTitleColor(253, 253, 0, 255);
constexpr CascadeColor kDialogTextColor(255, 255, 255, 255);
constexpr CascadeColor kDialogHintColor(200, 200, 220, 255);
constexpr CascadeColor kHighlightColor(253, 253, 0, 255);
constexpr CascadeColor kHighlightTextColor(0, 0, 0, 255);

// The dialogs' face at points of the 1280 x 720 layout, scaled for the output.
inline CascadeFont dialogFont(const UiLayout& layout, uint32_t points)
{
    return layout.font("system", kNormal, points);
}
