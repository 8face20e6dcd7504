// Drawing primitives over a video buffer: put, fill and copy boxes of 16-bit pixels.
// Every box is clipped against the framebuffer here, and only here, so the decoders may pass
// whatever a server sent: nothing is ever read or written outside the buffer.
// Called only on the session's thread.
#pragma once

#include "session.h"

#include <cstdint>

using deskfeed_framebuffer_t = Framebuffer;

// Copies w x h packed pixels (exactly w per row) into the box at (x, y).
void gl_putbox(const Framebuffer& fb, int x, int y, int w, int h, const Pixel* buf);
// The decoders' name for gl_putbox, buffer first.
void CopyDataToScreen(const Framebuffer& fb, const char* buf, int x, int y, int width, int height);
// Sets every pixel of the box to the low 16 bits of col.
void gl_fillbox(const Framebuffer& fb, int x, int y, int w, int h, int col);
// Copies the w x h box at (xsrc, ysrc) to (x, y); correct for overlapping boxes.
void gl_copybox(const Framebuffer& fb, int xsrc, int ysrc, int w, int h, int x, int y);
// Palettes are not supported: reports that and changes nothing.
void gl_setpalettecolor(int i, int r, int g, int b);
