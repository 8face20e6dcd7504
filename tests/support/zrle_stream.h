// The server's side of ZRLE for tests and benchmarks: one deflate stream per connection, as a
// server keeps it, and tiles encoded the way servers choose them (the smallest of solid, packed
// palette, palette RLE, plain RLE and raw), or in one sub-encoding a test asks for. Header-only;
// one thread.
#pragma once

#include "rfb_stream.h"

#include <map>
#include <zlib.h>

namespace rfbtest {

// A server's deflate stream's next bytes for data, ended with a flush as servers end each
// rectangle (ZRLE's one stream, Tight's four).
inline RfbStream deflateFlushed(z_stream& stream, const RfbStream& data)
{
    RfbStream out;
    stream.next_in = const_cast<Bytef*>(data.bytes.data());
    stream.avail_in = static_cast<uInt>(data.size());
    do {
        uint8_t chunk[16384];
        stream.next_out = chunk;
        stream.avail_out = sizeof chunk;
        deflate(&stream, Z_SYNC_FLUSH);
        out.bytes.insert(out.bytes.end(), chunk, chunk + (sizeof chunk - stream.avail_out));
    } while (stream.avail_out == 0);
    return out;
}

enum class ZrleTiles { Smallest, Raw, PackedPalette, PlainRle, PaletteRle };

class ZrleEncoder {
public:
    ZrleEncoder() { deflateInit(&m_stream, Z_DEFAULT_COMPRESSION); }
    ~ZrleEncoder() { deflateEnd(&m_stream); }
    ZrleEncoder(const ZrleEncoder&) = delete;
    ZrleEncoder& operator=(const ZrleEncoder&) = delete;

    // Appends box b of pic as one ZRLE rectangle, its tiles in the given sub-encoding where the
    // tile allows it (a palette needs few enough colours), else the smallest.
    void rect(
        UpdateBuilder& update, const Picture& pic, Box b, ZrleTiles tiles = ZrleTiles::Smallest)
    {
        rectFromData(update, b, tileData(pic, b, tiles));
    }

    // The inflated data of box b of pic: its tiles, row by row.
    static RfbStream tileData(const Picture& pic, Box b, ZrleTiles tiles = ZrleTiles::Smallest)
    {
        RfbStream data;
        for (int y = b.y; y < b.y + b.h; y += 64)
            for (int x = b.x; x < b.x + b.w; x += 64)
                tile(data, pic, { x, y, std::min(64, b.x + b.w - x), std::min(64, b.y + b.h - y) },
                    tiles);
        return data;
    }

    // Appends a rectangle whose inflated data is given byte by byte: hand-built tiles.
    void rectFromData(UpdateBuilder& update, Box b, const RfbStream& data)
    {
        const RfbStream compressed = compress(data);
        update.header(b.x, b.y, b.w, b.h, rfbEncodingZRLE);
        update.body().u32(static_cast<uint32_t>(compressed.size())).append(compressed);
    }

    // The stream's next bytes for data.
    RfbStream compress(const RfbStream& data) { return deflateFlushed(m_stream, data); }

private:
    static std::vector<Pixel> pixelsOf(const Picture& pic, Box t)
    {
        std::vector<Pixel> pixels;
        for (int y = t.y; y < t.y + t.h; ++y)
            for (int x = t.x; x < t.x + t.w; ++x)
                pixels.push_back(pic.at(x, y));
        return pixels;
    }

    static void runLength(RfbStream& s, size_t length)
    {
        for (length -= 1; length >= 255; length -= 255)
            s.u8(255);
        s.u8(static_cast<unsigned>(length));
    }

    static RfbStream raw(const std::vector<Pixel>& pixels)
    {
        RfbStream s;
        s.u8(0);
        for (const Pixel p : pixels)
            s.pixel(p);
        return s;
    }

    static RfbStream packedPalette(
        const std::vector<Pixel>& pixels, const std::map<Pixel, int>& palette, int w)
    {
        const int n = static_cast<int>(palette.size());
        const int bits = n == 2 ? 1 : n <= 4 ? 2 : 4;
        RfbStream s;
        s.u8(n);
        for (const auto& entry : palette)
            s.pixel(entry.first);
        for (size_t row = 0; row < pixels.size(); row += w) {
            unsigned byte = 0;
            int used = 0;
            for (int x = 0; x < w; ++x) {
                byte = byte << bits | palette.at(pixels[row + x]);
                if ((used += bits) == 8) {
                    s.u8(byte);
                    byte = used = 0;
                }
            }
            if (used)
                s.u8(byte << (8 - used));
        }
        return s;
    }

    // Plain RLE without a palette, palette RLE with one.
    static RfbStream rle(const std::vector<Pixel>& pixels, const std::map<Pixel, int>* palette)
    {
        RfbStream s;
        s.u8(palette ? 128 + palette->size() : 128);
        if (palette)
            for (const auto& entry : *palette)
                s.pixel(entry.first);
        for (size_t i = 0; i < pixels.size();) {
            size_t length = 1;
            while (i + length < pixels.size() && pixels[i + length] == pixels[i])
                ++length;
            if (!palette) {
                s.pixel(pixels[i]);
                runLength(s, length);
            } else if (length == 1) {
                s.u8(palette->at(pixels[i]));
            } else {
                s.u8(128 | palette->at(pixels[i]));
                runLength(s, length);
            }
            i += length;
        }
        return s;
    }

    static void tile(RfbStream& data, const Picture& pic, Box t, ZrleTiles wanted)
    {
        const std::vector<Pixel> pixels = pixelsOf(pic, t);
        std::map<Pixel, int> palette;
        for (const Pixel p : pixels)
            if (palette.size() <= 127)
                palette.try_emplace(p, 0);
        int index = 0;
        for (auto& entry : palette)
            entry.second = index++;
        const bool fewColours = palette.size() <= 127;
        std::map<ZrleTiles, RfbStream> choices;
        choices[ZrleTiles::Raw] = raw(pixels);
        choices[ZrleTiles::PlainRle] = rle(pixels, nullptr);
        if (palette.size() >= 2 && palette.size() <= 16)
            choices[ZrleTiles::PackedPalette] = packedPalette(pixels, palette, t.w);
        if (palette.size() >= 2 && fewColours)
            choices[ZrleTiles::PaletteRle] = rle(pixels, &palette);
        if (palette.size() == 1 && wanted == ZrleTiles::Smallest) {
            data.u8(1).pixel(pixels[0]);
            return;
        }
        if (choices.count(wanted)) {
            data.append(choices[wanted]);
            return;
        }
        const RfbStream* smallest = &choices[ZrleTiles::Raw];
        for (const auto& choice : choices)
            if (choice.second.size() < smallest->size())
                smallest = &choice.second;
        data.append(*smallest);
    }

    z_stream m_stream {};
};

} // namespace rfbtest
