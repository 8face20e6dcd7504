// The test desktop's picture: a pure function of position and screen size, so that every run and
// every server shows the same pixels. Many colours (every 8-bit value of each channel) and sharp
// edges: a busy background, solid panels with one-pixel borders, a fine checkerboard, colour
// ramps and thin diagonal lines, placed off the 16-pixel tile grid on purpose.
#pragma once

#include <cstdint>

// Which picture: the plain one, or the same with a photo over most of it (smooth colours with a
// fine grain, what JPEG is for).
enum class DesktopPicture { Plain, WithPhoto };

// The photo's colour at (x, y) as 0xRRGGBB, wherever it is shown.
uint32_t photoPixel(int x, int y);

// The colour at (x, y) as 0xRRGGBB.
uint32_t desktopPixel(
    int x, int y, int width, int height, DesktopPicture picture = DesktopPicture::Plain);
