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

// A slideshow of full-screen photos, each with two square markers of a colour of its own, about
// the centres of the top-left and bottom-right quarters, by which a picture can be told to show
// the whole slide.
constexpr int kSlides = 6;
constexpr int kSlideMarkerSize = 96;
uint32_t slideMarkerColour(int slide);
// The colour at (x, y) of slide (0 to kSlides - 1) as 0xRRGGBB.
uint32_t slidePixel(int slide, int x, int y, int width, int height);

// The colour at (x, y) as 0xRRGGBB.
uint32_t desktopPixel(
    int x, int y, int width, int height, DesktopPicture picture = DesktopPicture::Plain);
