// ZRLE rectangles for the 16-bit client pixel format: 64 x 64 tiles, zlib-compressed, through
// one inflate stream that lasts for the whole connection. Communication thread only.
#pragma once

// Reads the compressed data of one rectangle (already checked against the framebuffer and
// non-empty) from rfbsock in pieces and draws each tile as soon as it has been inflated. False
// when a read fails or the data is corrupt (reported on standard error); the stream is then out
// of step and the session must end.
bool HandleZRLEEncoding16(int rx, int ry, int rw, int rh);

// Starts a new inflate stream: the next ZRLE rectangle is the first of a connection.
void ResetZRLEStream();
