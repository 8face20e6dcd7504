// The television output. Its size and resolution come from the platform settings (section
// [cascade] of the settings store: "output" 720x480, 1280x720 (default) or 1920x1080, and
// "overscan", a percentage of each side's length trimmed from the scale rectangle, half on each
// side, 0 to 20, default 0), so it answers before any backend opens. Framework thread only.
#pragma once

#include "CascadeGeometry.h"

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

    // Overrides the "output" setting for this process (tests, tools); call before the run
    // loop starts. False for an unknown index.
    static bool SelectOutputResolution(unsigned long index);
};
