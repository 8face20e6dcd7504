// ZRLE tiles, inflated through the connection's one stream, so neither a length nor a run from
// the server sizes anything; every count is checked against the tile before it is used.
#include "zrle.h"

#include "corrupt_data.h"
#include "fbgl.h"
#include "inflate_stream.h"
#include "rfbproto.h"
#include "sockets.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr int tileSize = 64;
constexpr int tilePixels = tileSize * tileSize;

// Sub-encodings of a tile.
constexpr int zrleRaw = 0;
constexpr int zrleSolid = 1;
constexpr int zrlePackedPaletteMax = 16;
constexpr int zrlePlainRle = 128;
constexpr int zrlePaletteRleMin = 130;
constexpr int zrlePaletteRleBase = 128;

struct Tile {
    int x, y, w, h;
};

bool corrupt(const char* what)
{
    return corruptData("ZRLE", what);
}

InflateStream inflater("ZRLE", "a tile runs past the rectangle's data");
Pixel tileBuffer[tilePixels];

Pixel pixelAt(const uint8_t* bytes)
{
    Pixel p;
    memcpy(&p, bytes, sizeof p);
    return p;
}

bool readPalette(int size, Pixel* palette)
{
    const uint8_t* bytes = inflater.take(size * sizeof(Pixel));
    if (!bytes)
        return false;
    memcpy(palette, bytes, size * sizeof(Pixel));
    return true;
}

bool decodeRawTile(const Tile& t)
{
    const size_t size = static_cast<size_t>(t.w) * t.h * sizeof(Pixel);
    const uint8_t* bytes = inflater.take(size);
    if (!bytes)
        return false;
    memcpy(tileBuffer, bytes, size);
    gl_putbox(t.x, t.y, t.w, t.h, tileBuffer);
    return true;
}

bool decodeSolidTile(const Tile& t)
{
    const uint8_t* bytes = inflater.take(sizeof(Pixel));
    if (!bytes)
        return false;
    gl_fillbox(t.x, t.y, t.w, t.h, pixelAt(bytes));
    return true;
}

// Indices of 1, 2 or 4 bits, most significant first; each row starts on a byte.
bool decodePackedPaletteTile(const Tile& t, int paletteSize)
{
    Pixel palette[zrlePackedPaletteMax];
    if (!readPalette(paletteSize, palette))
        return false;
    const int bits = paletteSize == 2 ? 1 : paletteSize <= 4 ? 2 : 4;
    const int rowBytes = (t.w * bits + 7) / 8;
    const uint8_t* rows = inflater.take(static_cast<size_t>(rowBytes) * t.h);
    if (!rows)
        return false;
    const unsigned mask = (1u << bits) - 1;
    for (int y = 0; y < t.h; ++y) {
        const uint8_t* row = rows + y * rowBytes;
        for (int x = 0; x < t.w; ++x) {
            const int bit = x * bits;
            const unsigned index = (row[bit / 8] >> (8 - bits - bit % 8)) & mask;
            if (index >= static_cast<unsigned>(paletteSize))
                return corrupt("a palette index past the palette");
            tileBuffer[y * t.w + x] = palette[index];
        }
    }
    gl_putbox(t.x, t.y, t.w, t.h, tileBuffer);
    return true;
}

// A run length: bytes of 255 and one last byte below it, summed, plus one; at most left.
bool readRunLength(int left, int& length)
{
    length = 1;
    for (;;) {
        const uint8_t* byte = inflater.take(1);
        if (!byte)
            return false;
        length += *byte;
        if (length > left)
            return corrupt("a run past the end of its tile");
        if (*byte != 255)
            return true;
    }
}

bool decodePlainRleTile(const Tile& t)
{
    const int total = t.w * t.h;
    for (int filled = 0; filled < total;) {
        const uint8_t* bytes = inflater.take(sizeof(Pixel));
        if (!bytes)
            return false;
        const Pixel p = pixelAt(bytes);
        int length;
        if (!readRunLength(total - filled, length))
            return false;
        std::fill_n(tileBuffer + filled, length, p);
        filled += length;
    }
    gl_putbox(t.x, t.y, t.w, t.h, tileBuffer);
    return true;
}

// Each run is a palette index; with its top bit set a run length follows, else it is one pixel.
bool decodePaletteRleTile(const Tile& t, int paletteSize)
{
    Pixel palette[127];
    if (!readPalette(paletteSize, palette))
        return false;
    const int total = t.w * t.h;
    for (int filled = 0; filled < total;) {
        const uint8_t* byte = inflater.take(1);
        if (!byte)
            return false;
        const int index = *byte & 127;
        if (index >= paletteSize)
            return corrupt("a palette index past the palette");
        int length = 1;
        if ((*byte & 128) && !readRunLength(total - filled, length))
            return false;
        std::fill_n(tileBuffer + filled, length, palette[index]);
        filled += length;
    }
    gl_putbox(t.x, t.y, t.w, t.h, tileBuffer);
    return true;
}

bool decodeTile(const Tile& t)
{
    const uint8_t* subencoding = inflater.take(1);
    if (!subencoding)
        return false;
    const int mode = *subencoding;
    if (mode == zrleRaw)
        return decodeRawTile(t);
    if (mode == zrleSolid)
        return decodeSolidTile(t);
    if (mode <= zrlePackedPaletteMax)
        return decodePackedPaletteTile(t, mode);
    if (mode == zrlePlainRle)
        return decodePlainRleTile(t);
    if (mode >= zrlePaletteRleMin)
        return decodePaletteRleTile(t, mode - zrlePaletteRleBase);
    return corrupt("an unknown tile sub-encoding");
}

} // namespace

bool HandleZRLEEncoding16(int rx, int ry, int rw, int rh)
{
    uint32_t length;
    if (!ReadExact(rfbsock, reinterpret_cast<char*>(&length), sizeof length))
        return false;
    if (!inflater.begin(rfbsock, Swap32IfLE(length)))
        return false;
    for (int ty = ry; ty < ry + rh; ty += tileSize) {
        const int th = std::min(tileSize, ry + rh - ty);
        for (int tx = rx; tx < rx + rw; tx += tileSize) {
            if (!decodeTile({ tx, ty, std::min(tileSize, rx + rw - tx), th }))
                return false;
        }
    }
    return inflater.finish();
}

void ResetZRLEStream()
{
    inflater.reset();
}
