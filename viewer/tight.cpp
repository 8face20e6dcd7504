// The control byte's low four bits reset streams 0 to 3 before the rectangle; its high four
// choose fill (8), JPEG (9) or basic compression (0 to 7: the stream in bits 0-1, an explicit
// filter in bit 2). Lengths come in Tight's compact form of one to three bytes.
#include "tight.h"

#include "corrupt_data.h"
#include "fbgl.h"
#include "rfbproto.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

constexpr unsigned tightFill = 8;
constexpr unsigned tightJpeg = 9;
constexpr unsigned tightExplicitFilter = 4;
constexpr uint8_t filterCopy = 0;
constexpr uint8_t filterPalette = 1;
constexpr uint8_t filterGradient = 2;
// Filtered data shorter than this is sent as it is, without a length.
constexpr size_t minToCompress = 12;
constexpr const char* overrun = "the pixels run past the rectangle's data";

Pixel pixelAt(const uint8_t* bytes)
{
    Pixel p;
    memcpy(&p, bytes, sizeof p);
    return p;
}

// The colour components of the pixel format we ask for (RGB 5-6-5), for the gradient's
// prediction.
struct Component {
    int shift;
    int max;
    int of(Pixel p) const { return (p >> shift) & max; }
};
constexpr Component components[] = { { 11, 31 }, { 5, 63 }, { 0, 31 } };

} // namespace

TightDecoder::TightDecoder()
    : m_streams { { "Tight", overrun }, { "Tight", overrun }, { "Tight", overrun },
        { "Tight", overrun } }
{
}

bool TightDecoder::read(void* buf, size_t n)
{
    return m_stream->ReadExact(static_cast<char*>(buf), static_cast<int>(n));
}

bool TightDecoder::corrupt(const char* what) const
{
    return corruptData(*m_report, "Tight", what);
}

void TightDecoder::reset()
{
    for (InflateStream& stream : m_streams)
        stream.reset();
}

bool TightDecoder::HandleTightEncoding16(
    Stream& stream, const Framebuffer& fb, const Reporter& report, int rx, int ry, int rw, int rh)
{
    m_stream = &stream;
    m_fb = &fb;
    m_report = &report;
    uint8_t control;
    if (!read(&control, 1))
        return false;
    for (int i = 0; i < 4; ++i)
        if (control & (1u << i))
            m_streams[i].reset();
    const unsigned type = control >> 4;
    const Rect r { rx, ry, rw, rh };
    if (type == tightFill)
        return decodeFill(r);
    if (type == tightJpeg)
        return decodeJpeg(r);
    if (type > tightJpeg) {
        char what[64];
        snprintf(what, sizeof what, "an unknown compression control 0x%02x", control);
        return corrupt(what);
    }
    return decodeBasic(r, type);
}

bool TightDecoder::decodeFill(const Rect& r)
{
    uint8_t bytes[sizeof(Pixel)];
    if (!read(bytes, sizeof bytes))
        return false;
    gl_fillbox(*m_fb, r.x, r.y, r.w, r.h, pixelAt(bytes));
    return true;
}

bool TightDecoder::decodeJpeg(const Rect& r)
{
    uint32_t length;
    return readCompactLength(length)
        && m_jpeg.decode(*m_stream, *m_fb, *m_report, length, r.x, r.y, r.w, r.h);
}

bool TightDecoder::decodeBasic(const Rect& r, unsigned control)
{
    if (r.w > maxBasicWidth)
        return corrupt("a basic rectangle wider than 2048 pixels");
    Filter filter;
    if (!readFilter(control, filter))
        return false;
    size_t rowBytes = r.w * sizeof(Pixel);
    if (filter == Filter::Palette)
        rowBytes = m_paletteSize <= 2 ? (r.w + 7) / 8 : r.w;
    const size_t size = rowBytes * r.h;
    if (!beginData(size, control & 3) || !drawRows(r, filter, rowBytes))
        return false;
    return !m_data || m_data->finish();
}

bool TightDecoder::readFilter(unsigned control, Filter& filter)
{
    filter = Filter::Copy;
    if (!(control & tightExplicitFilter))
        return true;
    uint8_t id;
    if (!read(&id, 1))
        return false;
    switch (id) {
    case filterCopy:
        return true;
    case filterPalette:
        filter = Filter::Palette;
        return readPalette();
    case filterGradient:
        filter = Filter::Gradient;
        return true;
    default:
        char what[32];
        snprintf(what, sizeof what, "an unknown filter %u", id);
        return corrupt(what);
    }
}

// The size byte is one less than the number of colours, so a palette has 1 to 256.
bool TightDecoder::readPalette()
{
    uint8_t sizeLessOne;
    if (!read(&sizeLessOne, 1))
        return false;
    m_paletteSize = sizeLessOne + 1;
    return read(m_palette, m_paletteSize * sizeof(Pixel));
}

bool TightDecoder::beginData(size_t size, int stream)
{
    if (size < minToCompress) {
        m_data = nullptr;
        m_rawPos = 0;
        return read(m_raw, size);
    }
    uint32_t length;
    if (!readCompactLength(length))
        return false;
    m_data = &m_streams[stream];
    return m_data->begin(*m_stream, *m_report, length);
}

const uint8_t* TightDecoder::takeData(size_t n)
{
    if (m_data)
        return m_data->take(n);
    const uint8_t* bytes = m_raw + m_rawPos;
    m_rawPos += n;
    return bytes;
}

// Bands of as many whole rows as a take of the data and the band buffer hold.
bool TightDecoder::drawRows(const Rect& r, Filter filter, size_t rowBytes)
{
    const int bandRows = static_cast<int>(
        std::min(InflateStream::maxTake / rowBytes, std::size(m_band) / static_cast<size_t>(r.w)));
    if (filter == Filter::Gradient)
        std::fill_n(m_previousRow, r.w, 0);
    for (int y = 0; y < r.h; y += bandRows) {
        const int rows = std::min(bandRows, r.h - y);
        const uint8_t* data = takeData(rows * rowBytes);
        if (!data)
            return false;
        if (filter == Filter::Palette) {
            for (int i = 0; i < rows; ++i) {
                if (!unpalette(data + i * rowBytes, r.w, m_band + i * r.w))
                    return corrupt("a palette index past the palette");
            }
        } else if (filter == Filter::Gradient) {
            for (int i = 0; i < rows; ++i)
                ungradient(data + i * rowBytes, r.w, m_band + i * r.w);
        } else {
            memcpy(m_band, data, rows * rowBytes);
        }
        gl_putbox(*m_fb, r.x, r.y + y, r.w, rows, m_band);
    }
    return true;
}

// Indices of 1 bit (two colours or fewer, most significant bit first, each row starting on a
// byte) or of 8 bits.
bool TightDecoder::unpalette(const uint8_t* row, int w, Pixel* out) const
{
    if (m_paletteSize <= 2) {
        for (int x = 0; x < w; ++x) {
            const unsigned index = (row[x / 8] >> (7 - x % 8)) & 1;
            if (index >= static_cast<unsigned>(m_paletteSize))
                return false;
            out[x] = m_palette[index];
        }
        return true;
    }
    for (int x = 0; x < w; ++x) {
        if (row[x] >= m_paletteSize)
            return false;
        out[x] = m_palette[row[x]];
    }
    return true;
}

// Each component is predicted from its neighbours to the left, above and above-left (0 outside
// the rectangle) as left + above - above-left, clamped to the component's range; the data is
// the difference, modulo the range. The row goes into out and becomes the row above.
void TightDecoder::ungradient(const uint8_t* data, int w, Pixel* out)
{
    for (int x = 0; x < w; ++x) {
        const Pixel difference = pixelAt(data + x * sizeof(Pixel));
        Pixel value = 0;
        for (const Component& c : components) {
            const int left = x > 0 ? c.of(out[x - 1]) : 0;
            const int aboveLeft = x > 0 ? c.of(m_previousRow[x - 1]) : 0;
            const int predicted = std::clamp(left + c.of(m_previousRow[x]) - aboveLeft, 0, c.max);
            value |= static_cast<Pixel>(((predicted + c.of(difference)) & c.max) << c.shift);
        }
        out[x] = value;
    }
    std::copy_n(out, w, m_previousRow);
}

// Seven bits a byte, least significant first, while the top bit says more follow; the third
// byte gives all its eight bits, so a length is below 2 ^ 22.
bool TightDecoder::readCompactLength(uint32_t& length)
{
    length = 0;
    for (int i = 0; i < 3; ++i) {
        uint8_t byte;
        if (!read(&byte, 1))
            return false;
        if (i == 2) {
            length |= uint32_t { byte } << 14;
            return true;
        }
        length |= uint32_t { byte & 0x7Fu } << (7 * i);
        if (!(byte & 0x80))
            return true;
    }
    return true;
}
