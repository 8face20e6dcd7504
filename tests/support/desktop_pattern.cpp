#include "desktop_pattern.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

struct Panel {
    int x, y, w, h;
    uint32_t fill, border;
};

// Positions in thousandths of the screen, so the layout fits any size; the widest panels span
// more than 255 pixels, more than one CoRRE rectangle takes.
constexpr Panel kPanels[] = {
    { 40, 60, 330, 280, 0x3050a0, 0xffffff },
    { 250, 200, 420, 300, 0xd8d0c0, 0x000000 },
    { 600, 90, 300, 180, 0x20a040, 0xffff00 },
    { 520, 560, 430, 360, 0x801030, 0x00ffff },
    { 90, 640, 260, 290, 0xf0f0f0, 0xff0000 },
};

uint32_t rgb(uint32_t r, uint32_t g, uint32_t b)
{
    return (r & 0xff) << 16 | (g & 0xff) << 8 | (b & 0xff);
}

// Every pixel differs from its neighbours: what Raw and Hextile's raw tiles are for.
uint32_t background(int x, int y)
{
    return rgb(x, y, (x >> 2 ^ y >> 2) * 7);
}

// The inside of a panel: a solid field with a checkerboard, ramps and a diagonal in parts of it.
uint32_t panelInside(const Panel& p, int px, int py)
{
    if (px < p.w / 3 && py < p.h / 3)
        return (px + py) % 2 ? 0xffffff : 0x000000;
    if (py >= p.h / 2 && py < p.h / 2 + 8) {
        uint32_t v = px * 255 / (p.w - 1);
        uint32_t ramps[] = { rgb(v, 0, 0), rgb(0, v, 0), rgb(0, 0, v), rgb(v, v, v) };
        return ramps[(py - p.h / 2) / 2];
    }
    if (px == py || px == p.w - 1 - py)
        return p.border;
    if (py >= p.h - 12 && px % 6 < 3)
        return rgb(px * 3, 255 - px, py * 5);
    return p.fill;
}

} // namespace

// Slow waves of colour in each channel, and a grain of a few levels from a hash of the position.
uint32_t photoPixel(int x, int y)
{
    const int grain
        = static_cast<int>((static_cast<uint32_t>(x) * 2654435761u ^ y * 40503u) >> 29) - 4;
    auto channel = [&](double wave) {
        return static_cast<uint32_t>(std::clamp(128 + wave + grain, 0.0, 255.0));
    };
    return rgb(channel(100 * std::sin(x / 97.0 + y / 151.0)),
        channel(90 * std::sin(x / 63.0 - y / 89.0 + 1)), channel(80 * std::cos((x + y) / 120.0)));
}

uint32_t desktopPixel(int x, int y, int width, int height, DesktopPicture picture)
{
    if (picture == DesktopPicture::WithPhoto && x >= width / 10 && x < width * 9 / 10
        && y >= height / 10 && y < height * 9 / 10)
        return photoPixel(x, y);
    uint32_t colour = background(x, y);
    for (const Panel& panel : kPanels) {
        Panel p = { panel.x * width / 1000, panel.y * height / 1000, panel.w * width / 1000,
            panel.h * height / 1000, panel.fill, panel.border };
        int px = x - p.x, py = y - p.y;
        if (px < 0 || py < 0 || px >= p.w || py >= p.h)
            continue;
        bool edge = px == 0 || py == 0 || px == p.w - 1 || py == p.h - 1;
        colour = edge ? p.border : panelInside(p, px, py);
    }
    return colour;
}

uint32_t slideMarkerColour(int slide)
{
    constexpr uint32_t colours[kSlides]
        = { 0xff0000, 0x00ff00, 0x0000ff, 0xffff00, 0x00ffff, 0xff00ff };
    return colours[slide];
}

uint32_t slidePixel(int slide, int x, int y, int width, int height)
{
    for (const auto& [cx, cy] :
        { std::pair { width / 4, height / 4 }, std::pair { width * 3 / 4, height * 3 / 4 } })
        if (std::abs(x - cx) < kSlideMarkerSize / 2 && std::abs(y - cy) < kSlideMarkerSize / 2)
            return slideMarkerColour(slide);
    return photoPixel(x + 211 * slide, y + 137 * slide);
}
