// How the TV's windows are sized and placed on the output: their lengths are those of a layout
// made for a 1280 x 720 screen, multiplied by the output's UI scale (1.5 at 1080p, 2/3 at 480p),
// their fonts rendered at the scaled size, and every window lies inside the safe rectangle,
// the part of the output that the TV shows whole (overscan). At 1280 x 720 without overscan
// every length is the layout's own. A plain value read from the screen; framework thread.
#pragma once

#include "Cascade.h"

#include <cstdint>

class UiLayout {
public:
    // The current output's.
    UiLayout();
    UiLayout(double scale, const CascadeRect& safe);

    double scale() const { return m_scale; }
    const CascadeRect& safe() const { return m_safe; }

    // A length of the 1280 x 720 layout on this output, rounded to the pixel.
    uint32_t px(uint32_t length) const;
    int32_t px(int32_t length) const;
    // The font at the scaled size (points are pixels on this screen).
    CascadeFont font(const char* face, CascadeFontWeight weight, uint32_t points) const;
    // A rectangle of that size centred in the safe rectangle, cut to it.
    CascadeRect centred(uint32_t width, uint32_t height) const;
    // rect moved as little as it takes to lie inside the safe rectangle (cut where it is larger).
    CascadeRect inside(const CascadeRect& rect) const;

private:
    double m_scale;
    CascadeRect m_safe;
};
