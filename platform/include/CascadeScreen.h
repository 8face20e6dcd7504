// The television output. Its size and resolution come from the platform settings (section
// [cascade] of the settings store: "output" 720x480, 1280x720 (default) or 1920x1080, and
// "overscan", a percentage of each side's length trimmed from the scale rectangle, half on each
// side, 0 to 20, default 0), so it answers before any backend opens. Framework thread only.
#pragma once

#include "CascadeGeometry.h"

#include <cstdint>

class CascadeScreen {
public:
    CascadeScreen() = default;

    // Size of the screen (the graphics plane) in pixels: the current output resolution.
    CascadeDims GetScreenDims() const;
    // The index of the current output resolution: 0 720x480, 1 1280x720, 2 1920x1080.
    bool GetCurrentOutputResolution(unsigned long& index) const;
    // The part of the output that pictures are scaled into for resolution index: the whole
    // output, inset for overscan. False, leaving rect alone, for an unknown index.
    bool GetOutputResolutionScaleRect(unsigned long index, CascadeRect& rect) const;

    // What windows are laid out for: sizes made for a 1280x720 screen are multiplied by the UI
    // scale (the output's height over 720: 2/3, 1 or 1.5), and everything lies inside the safe
    // rectangle, the part of the output that a TV shows whole (the current scale rectangle).
    double GetUiScale() const;
    CascadeRect GetSafeRect() const;

    // Overrides the "output" setting for this process (tests, tools); call before the run
    // loop starts. False for an unknown index.
    static bool SelectOutputResolution(unsigned long index);
    // Overrides the "overscan" setting likewise; false for a percentage over 20.
    static bool SelectOverscan(uint32_t percent);
};
