// Hextile tiles. Sub-rectangles are drawn as sent, even where they reach past a narrow tile:
// the primitives clip them against the framebuffer.
#include "hextile.h"

#include "fbgl.h"
#include "rfbproto.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr int tileSize = 16;

struct Tile {
    int x, y, w, h;
};

// What every tile of a rectangle reads from and draws into.
struct Target {
    Stream& stream;
    const Framebuffer& fb;
    char* scratch;
};

// Background and foreground last set in this rectangle; they start at 0.
struct Colours {
    Pixel background = 0;
    Pixel foreground = 0;
};

// xy: column and row within the tile (high and low nibble); wh: width - 1 and height - 1.
void fillSubrect(const Target& to, const Tile& tile, uint8_t xy, uint8_t wh, Pixel colour)
{
    gl_fillbox(to.fb, tile.x + (xy >> 4), tile.y + (xy & 15), (wh >> 4) + 1, (wh & 15) + 1, colour);
}

bool decodeRawTile(const Target& to, const Tile& tile)
{
    if (!to.stream.ReadExact(to.scratch, tile.w * tile.h * static_cast<int>(sizeof(Pixel))))
        return false;
    CopyDataToScreen(to.fb, to.scratch, tile.x, tile.y, tile.w, tile.h);
    return true;
}

bool decodeSubrects(
    const Target& to, const Tile& tile, uint8_t count, bool coloured, Colours& colours)
{
    const int recordSize = coloured ? 4 : 2;
    if (!to.stream.ReadExact(to.scratch, count * recordSize))
        return false;
    for (int i = 0; i < count; ++i) {
        const char* record = to.scratch + i * recordSize;
        if (coloured) {
            memcpy(&colours.foreground, record, sizeof(Pixel));
            record += sizeof(Pixel);
        }
        fillSubrect(to, tile, record[0], record[1], colours.foreground);
    }
    return true;
}

bool decodeTile(const Target& to, const Tile& tile, Colours& colours)
{
    uint8_t subencoding;
    if (!to.stream.ReadExact(reinterpret_cast<char*>(&subencoding), 1))
        return false;
    if (subencoding & rfbHextileRaw)
        return decodeRawTile(to, tile);
    // The optional background, foreground and count all come in one read.
    const bool hasBackground = subencoding & rfbHextileBackgroundSpecified;
    const bool hasForeground = subencoding & rfbHextileForegroundSpecified;
    const bool hasSubrects = subencoding & rfbHextileAnySubrects;
    char header[2 * sizeof(Pixel) + 1];
    const int headerSize = (hasBackground + hasForeground) * sizeof(Pixel) + hasSubrects;
    if (!to.stream.ReadExact(header, headerSize))
        return false;
    const char* field = header;
    if (hasBackground) {
        memcpy(&colours.background, field, sizeof(Pixel));
        field += sizeof(Pixel);
    }
    gl_fillbox(to.fb, tile.x, tile.y, tile.w, tile.h, colours.background);
    if (hasForeground) {
        memcpy(&colours.foreground, field, sizeof(Pixel));
        field += sizeof(Pixel);
    }
    if (!hasSubrects)
        return true;
    return decodeSubrects(
        to, tile, static_cast<uint8_t>(*field), subencoding & rfbHextileSubrectsColoured, colours);
}

} // namespace

bool HandleHextileEncoding16(
    Stream& stream, const Framebuffer& fb, char* scratch, int rx, int ry, int rw, int rh)
{
    const Target to { stream, fb, scratch };
    Colours colours;
    for (int ty = ry; ty < ry + rh; ty += tileSize) {
        const int th = std::min(tileSize, ry + rh - ty);
        for (int tx = rx; tx < rx + rw; tx += tileSize) {
            const Tile tile { tx, ty, std::min(tileSize, rx + rw - tx), th };
            if (!decodeTile(to, tile, colours))
                return false;
        }
    }
    return true;
}
