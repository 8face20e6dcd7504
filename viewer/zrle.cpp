// ZRLE tiles, inflated through the connection's one stream, so neither a length nor a run from
// the server sizes anything; every count is checked against the tile before it is used.
#include "zrle.h"

#include "fbgl.h"
#include "rfbproto.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// Sub-encodings of a tile.
constexpr int zrleRaw = 0;
constexpr int zrleSolid = 1;
constexpr int zrlePackedPaletteMax = 16;
constexpr int zrlePlainRle = 128;
constexpr int zrlePaletteRleMin = 130;
constexpr int zrlePaletteRleBase = 128;

Pixel pixelAt(const uint8_t* bytes)
{
    Pixel p;
    memcpy(&p, bytes, sizeof p);
    return p;
}

} // namespace

ZrleDecoder::ZrleDecoder()
    : m_inflater("ZRLE", "a tile runs past the rectangle's data")
{
}

bool ZrleDecoder::readPalette(int size, Pixel* palette)
{
    const uint8_t* bytes = m_inflater.take(size * sizeof(Pixel));
    if (!bytes)
        return false;
    memcpy(palette, bytes, size * sizeof(Pixel));
    return true;
}

bool ZrleDecoder::decodeRawTile(const Framebuffer& fb, const Tile& t)
{
    const size_t size = static_cast<size_t>(t.w) * t.h * sizeof(Pixel);
    const uint8_t* bytes = m_inflater.take(size);
    if (!bytes)
        return false;
    memcpy(m_tile, bytes, size);
    gl_putbox(fb, t.x, t.y, t.w, t.h, m_tile);
    return true;
}

bool ZrleDecoder::decodeSolidTile(const Framebuffer& fb, const Tile& t)
{
    const uint8_t* bytes = m_inflater.take(sizeof(Pixel));
    if (!bytes)
        return false;
    gl_fillbox(fb, t.x, t.y, t.w, t.h, pixelAt(bytes));
    return true;
}

// Indices of 1, 2 or 4 bits, most significant first; each row starts on a byte.
bool ZrleDecoder::decodePackedPaletteTile(const Framebuffer& fb, const Tile& t, int paletteSize)
{
    Pixel palette[zrlePackedPaletteMax];
    if (!readPalette(paletteSize, palette))
        return false;
    const int bits = paletteSize == 2 ? 1 : paletteSize <= 4 ? 2 : 4;
    const int rowBytes = (t.w * bits + 7) / 8;
    const uint8_t* rows = m_inflater.take(static_cast<size_t>(rowBytes) * t.h);
    if (!rows)
        return false;
    const unsigned mask = (1u << bits) - 1;
    for (int y = 0; y < t.h; ++y) {
        const uint8_t* row = rows + y * rowBytes;
        for (int x = 0; x < t.w; ++x) {
            const int bit = x * bits;
            const unsigned index = (row[bit / 8] >> (8 - bits - bit % 8)) & mask;
            if (index >= static_cast<unsigned>(paletteSize))
                return m_inflater.corrupt("a palette index past the palette");
            m_tile[y * t.w + x] = palette[index];
        }
    }
    gl_putbox(fb, t.x, t.y, t.w, t.h, m_tile);
    return true;
}

// A run length: bytes of 255 and one last byte below it, summed, plus one; at most left.
bool ZrleDecoder::readRunLength(int left, int& length)
{
    length = 1;
    for (;;) {
        const uint8_t* byte = m_inflater.take(1);
        if (!byte)
            return false;
        length += *byte;
        if (length > left)
            return m_inflater.corrupt("a run past the end of its tile");
        if (*byte != 255)
            return true;
    }
}

bool ZrleDecoder::decodePlainRleTile(const Framebuffer& fb, const Tile& t)
{
    const int total = t.w * t.h;
    for (int filled = 0; filled < total;) {
        const uint8_t* bytes = m_inflater.take(sizeof(Pixel));
        if (!bytes)
            return false;
        const Pixel p = pixelAt(bytes);
        int length;
        if (!readRunLength(total - filled, length))
            return false;
        std::fill_n(m_tile + filled, length, p);
        filled += length;
    }
    gl_putbox(fb, t.x, t.y, t.w, t.h, m_tile);
    return true;
}

// Each run is a palette index; with its top bit set a run length follows, else it is one pixel.
bool ZrleDecoder::decodePaletteRleTile(const Framebuffer& fb, const Tile& t, int paletteSize)
{
    Pixel palette[127];
    if (!readPalette(paletteSize, palette))
        return false;
    const int total = t.w * t.h;
    for (int filled = 0; filled < total;) {
        const uint8_t* byte = m_inflater.take(1);
        if (!byte)
            return false;
        const int index = *byte & 127;
        if (index >= paletteSize)
            return m_inflater.corrupt("a palette index past the palette");
        int length = 1;
        if ((*byte & 128) && !readRunLength(total - filled, length))
            return false;
        std::fill_n(m_tile + filled, length, palette[index]);
        filled += length;
    }
    gl_putbox(fb, t.x, t.y, t.w, t.h, m_tile);
    return true;
}

bool ZrleDecoder::decodeTile(const Framebuffer& fb, const Tile& t)
{
    const uint8_t* subencoding = m_inflater.take(1);
    if (!subencoding)
        return false;
    const int mode = *subencoding;
    if (mode == zrleRaw)
        return decodeRawTile(fb, t);
    if (mode == zrleSolid)
        return decodeSolidTile(fb, t);
    if (mode <= zrlePackedPaletteMax)
        return decodePackedPaletteTile(fb, t, mode);
    if (mode == zrlePlainRle)
        return decodePlainRleTile(fb, t);
    if (mode >= zrlePaletteRleMin)
        return decodePaletteRleTile(fb, t, mode - zrlePaletteRleBase);
    return m_inflater.corrupt("an unknown tile sub-encoding");
}

bool ZrleDecoder::HandleZRLEEncoding16(
    Stream& stream, const Framebuffer& fb, const Reporter& report, int rx, int ry, int rw, int rh)
{
    uint32_t length;
    if (!ReadU32(stream, &length) || !m_inflater.begin(stream, report, length))
        return false;
    for (int ty = ry; ty < ry + rh; ty += tileSize) {
        const int th = std::min(tileSize, ry + rh - ty);
        for (int tx = rx; tx < rx + rw; tx += tileSize) {
            if (!decodeTile(fb, { tx, ty, std::min(tileSize, rx + rw - tx), th }))
                return false;
        }
    }
    return m_inflater.finish();
}

void ZrleDecoder::reset()
{
    m_inflater.reset();
}
