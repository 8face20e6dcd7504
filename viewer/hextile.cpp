// Hextile tiles. Sub-rectangles are drawn as sent, even where they reach past a narrow tile:
// the primitives clip them against the framebuffer.
#include "hextile.h"

#include "fbgl.h"
#include "rfbproto.h"
#include "sockets.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr int tileSize = 16;

struct Tile {
    int x, y, w, h;
};

// Background and foreground last set in this rectangle; they start at 0.
struct Colours {
    Pixel background = 0;
    Pixel foreground = 0;
};

// xy: column and row within the tile (high and low nibble); wh: width - 1 and height - 1.
void fillSubrect(const Tile& tile, uint8_t xy, uint8_t wh, Pixel colour)
{
    gl_fillbox(tile.x + (xy >> 4), tile.y + (xy & 15), (wh >> 4) + 1, (wh & 15) + 1, colour);
}

bool decodeRawTile(const Tile& tile)
{
    if (!ReadExact(rfbsock, buffer, tile.w * tile.h * static_cast<int>(sizeof(Pixel))))
        return false;
    CopyDataToScreen(buffer, tile.x, tile.y, tile.w, tile.h);
    return true;
}

bool decodeSubrects(const Tile& tile, uint8_t count, bool coloured, Colours& colours)
{
    const int recordSize = coloured ? 4 : 2;
    if (!ReadExact(rfbsock, buffer, count * recordSize))
        return false;
    for (int i = 0; i < count; ++i) {
        const char* record = buffer + i * recordSize;
        if (coloured) {
            memcpy(&colours.foreground, record, sizeof(Pixel));
            record += sizeof(Pixel);
        }
        fillSubrect(tile, record[0], record[1], colours.foreground);
    }
    return true;
}

bool decodeTile(const Tile& tile, Colours& colours)
{
    uint8_t subencoding;
    if (!ReadExact(rfbsock, reinterpret_cast<char*>(&subencoding), 1))
        return false;
    if (subencoding & rfbHextileRaw)
        return decodeRawTile(tile);
    // The optional background, foreground and count all come in one read.
    const bool hasBackground = subencoding & rfbHextileBackgroundSpecified;
    const bool hasForeground = subencoding & rfbHextileForegroundSpecified;
    const bool hasSubrects = subencoding & rfbHextileAnySubrects;
    char header[2 * sizeof(Pixel) + 1];
    const int headerSize = (hasBackground + hasForeground) * sizeof(Pixel) + hasSubrects;
    if (!ReadExact(rfbsock, header, headerSize))
        return false;
    const char* field = header;
    if (hasBackground) {
        memcpy(&colours.background, field, sizeof(Pixel));
        field += sizeof(Pixel);
    }
    gl_fillbox(tile.x, tile.y, tile.w, tile.h, colours.background);
    if (hasForeground) {
        memcpy(&colours.foreground, field, sizeof(Pixel));
        field += sizeof(Pixel);
    }
    if (!hasSubrects)
        return true;
    return decodeSubrects(
        tile, static_cast<uint8_t>(*field), subencoding & rfbHextileSubrectsColoured, colours);
}

} // namespace

bool HandleHextileEncoding16(int rx, int ry, int rw, int rh)
{
    Colours colours;
    for (int ty = ry; ty < ry + rh; ty += tileSize) {
        const int th = std::min(tileSize, ry + rh - ty);
        for (int tx = rx; tx < rx + rw; tx += tileSize) {
            const Tile tile { tx, ty, std::min(tileSize, rx + rw - tx), th };
            if (!decodeTile(tile, colours))
                return false;
        }
    }
    return true;
}
