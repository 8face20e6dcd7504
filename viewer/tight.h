// Tight rectangles for the 16-bit client pixel format, whose pixels (TPIXEL included) are 2 bytes:
// fill, JPEG, and basic compression with the copy, palette and gradient filters through four
// zlib streams that last for the connection and that each rectangle's control byte may reset.
// Basic data is inflated and drawn in bands of whole rows, so no length or count from the server
// sizes anything. One decoder per session; the session's thread only.
#pragma once

#include "inflate_stream.h"
#include "reporter.h"
#include "session.h"
#include "stream.h"
#include "tight_jpeg.h"

#include <cstddef>
#include <cstdint>

class TightDecoder {
public:
    TightDecoder();
    TightDecoder(const TightDecoder&) = delete;
    TightDecoder& operator=(const TightDecoder&) = delete;

    // Reads one rectangle's data from stream (the rectangle checked against the framebuffer and
    // non-empty) and draws it into fb. False when a read fails or the data is corrupt (reported
    // through report); the stream is then out of step and the session must end.
    bool HandleTightEncoding16(Stream& stream, const Framebuffer& fb, const Reporter& report,
        int rx, int ry, int rw, int rh);
    // Starts four new zlib streams: the next rectangle is the first of a connection.
    void reset();

    // Servers split basic rectangles to at most this width; the row buffers hold one row of it.
    static constexpr int maxBasicWidth = 2048;

private:
    enum class Filter { Copy, Palette, Gradient };
    struct Rect {
        int x, y, w, h;
    };

    bool read(void* buf, size_t n);
    bool corrupt(const char* what) const;
    bool decodeFill(const Rect& r);
    bool decodeJpeg(const Rect& r);
    bool decodeBasic(const Rect& r, unsigned control);
    bool readFilter(unsigned control, Filter& filter);
    bool readPalette();
    // Opens the rectangle's filtered data of size bytes: as it is below the size worth
    // compressing, else behind a compact length through the given stream.
    bool beginData(size_t size, int stream);
    const uint8_t* takeData(size_t n);
    bool drawRows(const Rect& r, Filter filter, size_t rowBytes);
    bool unpalette(const uint8_t* row, int w, Pixel* out) const;
    void ungradient(const uint8_t* data, int w, Pixel* out);
    bool readCompactLength(uint32_t& length);

    // The current rectangle's stream, framebuffer and reporter.
    Stream* m_stream = nullptr;
    const Framebuffer* m_fb = nullptr;
    const Reporter* m_report = nullptr;
    InflateStream m_streams[4];
    InflateStream* m_data = nullptr; // the stream of the rectangle's data, null when it is raw
    uint8_t m_raw[16]; // data below the size worth compressing comes as it is
    size_t m_rawPos = 0;
    JpegRectDecoder m_jpeg;
    Pixel m_palette[256];
    int m_paletteSize = 0;
    Pixel m_band[InflateStream::maxTake];
    Pixel m_previousRow[maxBasicWidth]; // the gradient's row above, 0 above the first
};
