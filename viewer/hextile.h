// Hextile rectangles for the 16-bit client pixel format. The session's thread only.
#pragma once

#include "session.h"
#include "stream.h"

// The scratch area Hextile needs: a raw tile, or a tile's coloured sub-rectangles.
constexpr int hextileScratchBytes = 255 * 4;

// Reads the tiles of one rectangle (already checked against the framebuffer and non-empty) from
// stream and draws each tile into fb as soon as its data has arrived, with scratch (at least
// hextileScratchBytes) for the tiles' data. False as soon as a read fails.
bool HandleHextileEncoding16(
    Stream& stream, const Framebuffer& fb, char* scratch, int rx, int ry, int rw, int rh);
