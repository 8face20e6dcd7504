// Hextile rectangles for the 16-bit client pixel format. Communication thread only.
#pragma once

// Reads the tiles of one rectangle (already checked against the framebuffer and non-empty) from
// rfbsock and draws each tile as soon as its data has arrived. False as soon as a read fails.
bool HandleHextileEncoding16(int rx, int ry, int rw, int rh);
