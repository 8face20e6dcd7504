// The contrast ratio of a label as a viewer sees it, measured from a composed picture: the
// label's strokes against what borders them (the median of the pixels two out from the
// strokes), by the relative luminance of sRGB. Ink is whatever differs from the cell's
// background, read at the cell's top-left corner; strokes are the ink inside the ink (all four
// neighbours ink too, so not an outline's soft outer edge) that stands near the ink's extreme:
// for a light label at least half as bright as the brightest such pixel, for a dark one on a
// light background within twice the contrast of the darkest. Header-only.
#pragma once

#include "CascadeBitmap.h"
#include "KeyboardWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace apptest {

inline double relativeLuminance(CascadeColor color)
{
    auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.Red()) + 0.7152 * linear(color.Green())
        + 0.0722 * linear(color.Blue());
}

// The ratio between two luminances, the lighter over the darker.
inline double contrastRatio(double a, double b)
{
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// The ratio between the colour at one point and at another, as for a highlight and what is
// around it.
inline double colorContrast(const CascadeBitmap& picture, CascadePoint a, CascadePoint b)
{
    return contrastRatio(relativeLuminance(picture.GetPixel(uint32_t(a.x), uint32_t(a.y))),
        relativeLuminance(picture.GetPixel(uint32_t(b.x), uint32_t(b.y))));
}

// The ratio for the label drawn inside cell (which must lie inside picture); 1 when the cell
// holds no label at all.
inline double labelContrast(const CascadeBitmap& picture, const CascadeRect& cell)
{
    auto luminance = [&](int32_t x, int32_t y) {
        return relativeLuminance(picture.GetPixel(uint32_t(x), uint32_t(y)));
    };
    const CascadeColor background = picture.GetPixel(uint32_t(cell.x), uint32_t(cell.y));
    auto isInk = [&](int32_t x, int32_t y) {
        const CascadeColor c = picture.GetPixel(uint32_t(x), uint32_t(y));
        return std::abs(c.Red() - background.Red()) > 8
            || std::abs(c.Green() - background.Green()) > 8
            || std::abs(c.Blue() - background.Blue()) > 8;
    };
    auto isInnerInk = [&](int32_t x, int32_t y) {
        const CascadeRect inner(cell.x + 1, cell.y + 1, cell.w - 2, cell.h - 2);
        return inner.PointInRect(CascadePoint(x, y)) && isInk(x, y) && isInk(x - 1, y)
            && isInk(x + 1, y) && isInk(x, y - 1) && isInk(x, y + 1);
    };
    double brightest = 0, darkest = 1;
    for (int32_t y = cell.y; y < cell.Bottom(); ++y)
        for (int32_t x = cell.x; x < cell.Right(); ++x)
            if (isInnerInk(x, y)) {
                brightest = std::max(brightest, luminance(x, y));
                darkest = std::min(darkest, luminance(x, y));
            }
    const double backgroundLuminance = relativeLuminance(background);
    const bool bLight = brightest - backgroundLuminance >= backgroundLuminance - darkest;
    const double extreme = bLight ? brightest : darkest;
    auto isStroke = [&](int32_t x, int32_t y) {
        if (!isInnerInk(x, y))
            return false;
        const double l = luminance(x, y);
        return bLight ? l >= brightest / 2 : contrastRatio(l, darkest) <= 2;
    };
    // Two pixels out from the strokes: one out is still the glyph's own antialiased edge.
    auto isNearStroke = [&](int32_t x, int32_t y, int32_t reach) {
        for (int32_t dy = -reach; dy <= reach; ++dy)
            for (int32_t dx = -reach; dx <= reach; ++dx)
                if (isStroke(x + dx, y + dy))
                    return true;
        return false;
    };
    std::vector<double> border;
    for (int32_t y = cell.y; y < cell.Bottom(); ++y)
        for (int32_t x = cell.x; x < cell.Right(); ++x)
            if (isNearStroke(x, y, 2) && !isNearStroke(x, y, 1))
                border.push_back(luminance(x, y));
    if (border.empty())
        return 1;
    std::nth_element(border.begin(), border.begin() + long(border.size() / 2), border.end());
    return contrastRatio(extreme, border[border.size() / 2]);
}

struct LowestContrast {
    double ratio = 100;
    std::string label; // of the key that has it
};

// The lowest label contrast of the keyboard's keys as picture shows them. The highlighted key's
// label is read inside its fill (the cell less a ring of insetOfFill pixels).
inline LowestContrast lowestLabelContrast(const CascadeBitmap& picture,
    const KeyboardWindow& keyboard, const CascadeWindow* highlighted, int32_t insetOfFill = 3)
{
    LowestContrast lowest;
    for (const CascadeWindow* child : keyboard.GetChildren()) {
        const auto* key = static_cast<const KeyboardWindow::LilTextWindow*>(child);
        CascadeRect cell = key->GetRectAbsolute();
        if (child == highlighted)
            cell.InsetRect(insetOfFill, insetOfFill);
        const double ratio = labelContrast(picture, cell);
        if (ratio < lowest.ratio)
            lowest = { ratio, key->GetText().str() };
    }
    return lowest;
}

} // namespace apptest
