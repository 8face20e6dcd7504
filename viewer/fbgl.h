// Drawing primitives over the video buffer: put, fill and copy boxes of 16-bit pixels.
// Every box is clipped against the framebuffer here, and only here, so the decoders may pass
// whatever a server sent: nothing is ever read or written outside the buffer.
// Called only on the communication thread.
#pragma once

#include <cstdint>

// One pixel of the video buffer, RGB 5-6-5 in host order, stored unchanged from the wire.
using Pixel = uint16_t;

struct deskfeed_framebuffer_t {
    Pixel* v_buf; // first pixel of row 0; null while no video buffer is attached
    int v_xsize; // row pitch in pixels: pixel (x, y) is at v_buf + y * v_xsize + x
    int v_width; // framebuffer width in pixels (at most v_xsize): the clip bounds
    int v_height; // framebuffer height in rows
};

extern deskfeed_framebuffer_t global_framebuffer;

// Copies w x h packed pixels (exactly w per row) into the box at (x, y).
void gl_putbox(int x, int y, int w, int h, const Pixel* buf);
// The decoders' name for gl_putbox, buffer first.
void CopyDataToScreen(const char* buf, int x, int y, int width, int height);
// Sets every pixel of the box to the low 16 bits of col.
void gl_fillbox(int x, int y, int w, int h, int col);
// Copies the w x h box at (xsrc, ysrc) to (x, y); correct for overlapping boxes.
void gl_copybox(int xsrc, int ysrc, int w, int h, int x, int y);
// Palettes are not supported: reports that and changes nothing.
void gl_setpalettecolor(int i, int r, int g, int b);
