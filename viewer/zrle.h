// ZRLE rectangles for the 16-bit client pixel format: 64 x 64 tiles, zlib-compressed, through
// one inflate stream that lasts for the whole connection. One decoder per session; the
// session's thread only.
#pragma once

#include "inflate_stream.h"
#include "reporter.h"
#include "session.h"
#include "stream.h"

class ZrleDecoder {
public:
    ZrleDecoder();
    ZrleDecoder(const ZrleDecoder&) = delete;
    ZrleDecoder& operator=(const ZrleDecoder&) = delete;

    // Reads the compressed data of one rectangle (already checked against the framebuffer and
    // non-empty) from stream in pieces and draws each tile into fb as soon as it has been
    // inflated. False when a read fails or the data is corrupt (reported on standard error);
    // the stream is then out of step and the session must end.
    bool HandleZRLEEncoding16(Stream& stream, const Framebuffer& fb, const Reporter& report, int rx,
        int ry, int rw, int rh);
    // Starts a new inflate stream: the next rectangle is the first of a connection.
    void reset();

private:
    static constexpr int tileSize = 64;
    static constexpr int tilePixels = tileSize * tileSize;

    struct Tile {
        int x, y, w, h;
    };

    bool readPalette(int size, Pixel* palette);
    bool decodeTile(const Framebuffer& fb, const Tile& t);
    bool decodeRawTile(const Framebuffer& fb, const Tile& t);
    bool decodeSolidTile(const Framebuffer& fb, const Tile& t);
    bool decodePackedPaletteTile(const Framebuffer& fb, const Tile& t, int paletteSize);
    bool readRunLength(int left, int& length);
    bool decodePlainRleTile(const Framebuffer& fb, const Tile& t);
    bool decodePaletteRleTile(const Framebuffer& fb, const Tile& t, int paletteSize);

    InflateStream m_inflater;
    Pixel m_tile[tilePixels];
};
