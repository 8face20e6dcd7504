#include "fbgl.h"

#include "output_streams.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// A box in 64-bit arithmetic, so that hostile coordinates cannot overflow while clipping.
struct Box {
    int64_t x, y, w, h;
};

// Shrinks b to its part inside a width x height buffer; false when nothing is left.
inline bool clipToBuffer(Box& b, int width, int height)
{
    const int64_t left = std::max<int64_t>(b.x, 0);
    const int64_t top = std::max<int64_t>(b.y, 0);
    const int64_t right = std::min<int64_t>(b.x + b.w, width);
    const int64_t bottom = std::min<int64_t>(b.y + b.h, height);
    if (right <= left || bottom <= top)
        return false;
    b = { left, top, right - left, bottom - top };
    return true;
}

// The clip bounds: the framebuffer, and never wider than a row of the buffer.
int clipWidth(const Framebuffer& fb)
{
    return std::min(fb.v_width, fb.v_xsize);
}

// Out of line, so that the drawing paths stay short: RRE and Hextile draw tens of thousands of
// tiny boxes per update.
[[gnu::cold, gnu::noinline]] void reportMissingBuffer(const char* error)
{
    printOutput("%s", error);
}

// Clips box to fb. False when there is nothing to draw, after reporting a missing video buffer
// with error.
inline bool prepare(const char* error, const Framebuffer& fb, Box& box)
{
    if (!fb.v_buf) [[unlikely]] {
        reportMissingBuffer(error);
        return false;
    }
    return clipToBuffer(box, clipWidth(fb), fb.v_height);
}

// Eight pixels in one register, so that a row takes one 16-byte store per eight pixels.
using EightPixels = Pixel __attribute__((vector_size(16)));

// Wide stores: 16 pixels at a time, then 8, then 4, then single ones. A plain loop of 16-bit
// stores runs at a fraction of memset's speed.
void fillRow(Pixel* dst, int64_t n, Pixel pixel)
{
    const uint64_t four = pixel * uint64_t { 0x0001000100010001 };
    const EightPixels eight = EightPixels {} + pixel; // pixel in every lane
    int64_t i = 0;
    for (; i + 16 <= n; i += 16) {
        memcpy(dst + i, &eight, sizeof eight);
        memcpy(dst + i + 8, &eight, sizeof eight);
    }
    if (i + 8 <= n) {
        memcpy(dst + i, &eight, sizeof eight);
        i += 8;
    }
    if (i + 4 <= n) {
        memcpy(dst + i, &four, sizeof four);
        i += 4;
    }
    for (; i < n; ++i)
        dst[i] = pixel;
}

Pixel* pixelAt(const Framebuffer& fb, int64_t x, int64_t y)
{
    return fb.v_buf + y * fb.v_xsize + x;
}

} // namespace

void gl_putbox(const Framebuffer& fb, int x, int y, int w, int h, const Pixel* buf)
{
    Box box { x, y, w, h };
    if (!prepare("ERROR: gl_putbox called while VRAM buffer pointer is NULL", fb, box))
        return;
    // The source stays packed at w pixels a row; start at the first pixel that survived.
    const Pixel* src = buf + (box.y - y) * w + (box.x - x);
    Pixel* dst = pixelAt(fb, box.x, box.y);
    const size_t rowBytes = static_cast<size_t>(box.w) * sizeof(Pixel);
    for (int64_t row = 0; row < box.h; ++row) {
        memcpy(dst, src, rowBytes);
        src += w;
        dst += fb.v_xsize;
    }
}

void CopyDataToScreen(const Framebuffer& fb, const char* buf, int x, int y, int width, int height)
{
    gl_putbox(fb, x, y, width, height, reinterpret_cast<const Pixel*>(buf));
}

void gl_fillbox(const Framebuffer& fb, int x, int y, int w, int h, int col)
{
    Box box { x, y, w, h };
    if (!prepare("ERROR: gl_fillbox called while VRAM buffer pointer is NULL", fb, box))
        return;
    const auto pixel = static_cast<Pixel>(col);
    Pixel* dst = pixelAt(fb, box.x, box.y);
    // Most boxes of RRE and Hextile are parts of glyphs: columns one pixel wide.
    if (box.w == 1) {
        for (int64_t row = 0; row < box.h; ++row, dst += fb.v_xsize)
            *dst = pixel;
        return;
    }
    for (int64_t row = 0; row < box.h; ++row) {
        fillRow(dst, box.w, pixel);
        dst += fb.v_xsize;
    }
}

void gl_copybox(const Framebuffer& fb, int xsrc, int ysrc, int w, int h, int x, int y)
{
    // Keep the part whose source and destination both lie inside the buffer: clip the source,
    // move it to the destination, clip again and move the result back.
    Box box { xsrc, ysrc, w, h };
    if (!prepare("ERROR: gl_copybox called while VRAM buffer pointer is NULL", fb, box))
        return;
    const int64_t dx = int64_t { x } - xsrc;
    const int64_t dy = int64_t { y } - ysrc;
    box.x += dx;
    box.y += dy;
    if (!clipToBuffer(box, clipWidth(fb), fb.v_height))
        return;
    const Pixel* src = pixelAt(fb, box.x - dx, box.y - dy);
    Pixel* dst = pixelAt(fb, box.x, box.y);
    const size_t rowBytes = static_cast<size_t>(box.w) * sizeof(Pixel);
    if (dy > 0) {
        // Moving down: copy bottom-up so no source row is overwritten before it is read.
        const int64_t lastRow = (box.h - 1) * fb.v_xsize;
        src += lastRow;
        dst += lastRow;
        for (int64_t row = 0; row < box.h; ++row, src -= fb.v_xsize, dst -= fb.v_xsize)
            memcpy(dst, src, rowBytes);
        return;
    }
    // Moving up or sideways: top-down; a sideways move overlaps within a row, hence memmove.
    for (int64_t row = 0; row < box.h; ++row, src += fb.v_xsize, dst += fb.v_xsize)
        memmove(dst, src, rowBytes);
}

void gl_setpalettecolor(int, int, int, int)
{
    printOutput("%s", "palette not implemented");
}
