#include "desktop_picture.h"

#include "desktop_pattern.h"

#include <cstdint>

using rfbtest::Box;
using rfbtest::Picture;

namespace {

constexpr Pixel rgb(int r, int g, int b)
{
    return static_cast<Pixel>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
}

// A small deterministic hash, so glyph shapes vary without a random generator's state.
uint32_t mix(uint32_t v)
{
    v ^= v >> 16;
    v *= 0x7FEB352D;
    v ^= v >> 15;
    v *= 0x846CA68B;
    return v ^ (v >> 16);
}

// Lines of 7 x 14 character cells: each glyph a 5 x 9 pattern of ink and a lighter edge
// shade, as anti-aliased text looks; short gaps between words, ragged line ends.
void drawText(Picture& pic, Box area, Pixel ink, Pixel shade, uint32_t seed)
{
    for (int line = 0; line * 14 + 14 <= area.h; ++line) {
        const int length = 20 + static_cast<int>(mix(seed + line) % (area.w / 7 - 20));
        for (int column = 0; column < length; ++column) {
            const uint32_t glyph = mix(seed * 131 + line * 977 + column);
            if (glyph % 6 == 0)
                continue; // a space
            for (int gy = 0; gy < 9; ++gy) {
                for (int gx = 0; gx < 5; ++gx) {
                    const uint32_t bits = mix(glyph + gy * 5 + gx);
                    if (bits % 3 == 0)
                        pic.at(area.x + column * 7 + 1 + gx, area.y + line * 14 + 3 + gy)
                            = bits % 2 ? ink : shade;
                }
            }
        }
    }
}

void drawWindow(Picture& pic, Box frame, Pixel content, Pixel ink, Pixel shade, uint32_t seed)
{
    pic.fill(frame, rgb(60, 60, 70)); // border
    pic.fill({ frame.x + 1, frame.y + 1, frame.w - 2, 24 }, rgb(48, 96, 160)); // title bar
    for (int i = 0; i < 3; ++i) // buttons
        pic.fill({ frame.x + frame.w - 22 - 22 * i, frame.y + 5, 16, 16 }, rgb(220, 220, 220));
    const Box inside { frame.x + 1, frame.y + 26, frame.w - 2, frame.h - 27 };
    pic.fill(inside, content);
    drawText(pic, { inside.x + 6, inside.y + 4, inside.w - 12, inside.h - 8 }, ink, shade, seed);
}

} // namespace

Picture desktopPicture(int width, int height)
{
    Picture pic(width, height, rgb(40, 110, 120)); // wallpaper
    pic.fill({ 0, height - 32, width, 32 }, rgb(30, 30, 36)); // panel
    for (int i = 0; i < 8; ++i) // panel icons
        pic.fill({ 8 + i * 40, height - 28, 24, 24 }, rgb(80 + i * 20, 160, 200 - i * 15));
    drawWindow(pic, { width / 20, height / 12, width / 2, height * 2 / 3 }, rgb(255, 255, 255),
        rgb(0, 0, 0), rgb(140, 140, 140), 1);
    drawWindow(pic, { width * 3 / 5, height / 8, width / 3, height / 2 }, rgb(24, 24, 24),
        rgb(200, 220, 200), rgb(100, 110, 100), 2);
    return pic;
}

Picture photoDesktopPicture(int width, int height)
{
    Picture pic = desktopPicture(width, height);
    const Box frame { width / 5, height / 6, width * 3 / 5, height * 2 / 3 };
    drawWindow(pic, frame, rgb(0, 0, 0), rgb(0, 0, 0), rgb(0, 0, 0), 7);
    for (int y = frame.y + 26; y < frame.y + frame.h - 1; ++y) {
        for (int x = frame.x + 1; x < frame.x + frame.w - 1; ++x) {
            const uint32_t c = photoPixel(x, y);
            pic.at(x, y) = rgb(c >> 16 & 0xff, c >> 8 & 0xff, c & 0xff);
        }
    }
    return pic;
}
