#include "desktop_pattern.h"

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

uint32_t desktopPixel(int x, int y, int width, int height)
{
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
