// ZRLE rectangles for the 16-bit client pixel format: 64 x 64 tiles, zlib-compressed, through
// one inflate stream that lasts for the whole connection. One decoder per session; the
// session's thread only.
#pragma once

#include "reporter.h"
#include "session.h"
#include "stream.h"

#include <cstddef>
#include <cstdint>
#include <zlib.h>

class ZrleDecoder {
public:
    ZrleDecoder() = default;
    ~ZrleDecoder() { reset(); }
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

    // The connection's inflate stream, fed with the compressed bytes of one rectangle at a time.
    class Inflater {
    public:
        void reset();
        // Starts a rectangle whose compressed data is length bytes long, read from stream.
        bool begin(Stream& stream, const Reporter& report, uint32_t length);
        // The next n inflated bytes (n at most a raw tile), or null when they cannot come.
        const uint8_t* take(size_t n);
        // Feeds the rest of the rectangle's data to the stream, which goes on in the next
        // rectangle. Servers end each rectangle with a flush that inflates to nothing; anything
        // else left over is not ours to draw.
        bool finish();
        bool corrupt(const char* what) const;

    private:
        bool fill(size_t n);
        bool refill();
        bool inflateStep();

        Stream* m_stream = nullptr; // the current rectangle's
        const Reporter* m_report = nullptr;
        z_stream m_zstream {};
        bool m_started = false;
        bool m_outputPending = false;
        uint32_t m_compressedLeft = 0;
        uint8_t m_in[16384];
        uint8_t m_out[32768];
        size_t m_pos = 0, m_end = 0;
    };

    bool readPalette(int size, Pixel* palette);
    bool decodeTile(const Framebuffer& fb, const Tile& t);
    bool decodeRawTile(const Framebuffer& fb, const Tile& t);
    bool decodeSolidTile(const Framebuffer& fb, const Tile& t);
    bool decodePackedPaletteTile(const Framebuffer& fb, const Tile& t, int paletteSize);
    bool readRunLength(int left, int& length);
    bool decodePlainRleTile(const Framebuffer& fb, const Tile& t);
    bool decodePaletteRleTile(const Framebuffer& fb, const Tile& t, int paletteSize);

    Inflater m_inflater;
    Pixel m_tile[tilePixels];
};
