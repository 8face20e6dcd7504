// The server's side of Tight for tests and benchmarks: four deflate streams per connection, as a
// server keeps them, rectangles filled, in basic compression with the copy, palette or gradient
// filter, or as JPEG made with libjpeg-turbo from the RGB565 picture; and hand-built rectangles.
// Header-only; one thread.
#pragma once

#include "rfb_stream.h"
#include "zrle_stream.h"

#include <cstdio>
#include <jpeglib.h>
#include <map>
#include <zlib.h>

namespace rfbtest {

enum class TightFilter { Copy, Palette, Gradient };

// Tight's compact length: 7 bits a byte, least significant first, while the top bit says more
// follow; all 8 bits of a third byte.
inline RfbStream& compactLength(RfbStream& s, uint32_t n)
{
    if (n < 0x80)
        return s.u8(n);
    s.u8((n & 0x7F) | 0x80);
    if (n < 0x4000)
        return s.u8(n >> 7);
    return s.u8(((n >> 7) & 0x7F) | 0x80).u8(n >> 14);
}

// An RGB565 pixel's channels widened to 8 bits, rounded.
inline void rgb888Of(Pixel p, uint8_t* rgb)
{
    rgb[0] = static_cast<uint8_t>(((p >> 11) * 255 + 15) / 31);
    rgb[1] = static_cast<uint8_t>((((p >> 5) & 63) * 255 + 31) / 63);
    rgb[2] = static_cast<uint8_t>(((p & 31) * 255 + 15) / 31);
}

// The JPEG image of box b of pic at the given libjpeg quality (1 to 100), its chroma at half
// resolution both ways unless fullChroma; baseline unless progressive.
inline RfbStream jpegOf(
    const Picture& pic, Box b, int quality, bool fullChroma = false, bool progressive = false)
{
    jpeg_compress_struct info {};
    jpeg_error_mgr errors {};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(b.w);
    info.image_height = static_cast<JDIMENSION>(b.h);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    if (fullChroma)
        info.comp_info[0].h_samp_factor = info.comp_info[0].v_samp_factor = 1;
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(static_cast<size_t>(b.w) * 3);
    for (int y = b.y; y < b.y + b.h; ++y) {
        for (int x = 0; x < b.w; ++x)
            rgb888Of(pic.at(b.x + x, y), &row[static_cast<size_t>(x) * 3]);
        JSAMPROW rows[] = { row.data() };
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    RfbStream s;
    s.bytes.assign(out, out + size);
    free(out);
    return s;
}

class TightEncoder {
public:
    explicit TightEncoder(int zlibLevel = Z_DEFAULT_COMPRESSION)
    {
        for (z_stream& stream : m_streams)
            deflateInit(&stream, zlibLevel);
    }
    ~TightEncoder()
    {
        for (z_stream& stream : m_streams)
            deflateEnd(&stream);
    }
    TightEncoder(const TightEncoder&) = delete;
    TightEncoder& operator=(const TightEncoder&) = delete;

    void fill(UpdateBuilder& update, Box b, Pixel p)
    {
        update.header(b.x, b.y, b.w, b.h, rfbEncodingTight);
        update.body().u8(0x80).pixel(p);
    }

    // Box b of pic in basic compression through the given stream. The palette filter takes
    // the box's colours (at most 256), in the order first seen. resetStream starts that stream
    // anew, as a server may do, and says so in the control byte.
    void basic(UpdateBuilder& update, const Picture& pic, Box b, TightFilter filter, int stream = 0,
        bool resetStream = false)
    {
        RfbStream filterBytes, data;
        if (filter == TightFilter::Palette) {
            std::map<Pixel, int> index;
            std::vector<Pixel> colours;
            for (int y = b.y; y < b.y + b.h; ++y)
                for (int x = b.x; x < b.x + b.w; ++x)
                    if (index.try_emplace(pic.at(x, y), static_cast<int>(colours.size())).second)
                        colours.push_back(pic.at(x, y));
            filterBytes.u8(1).u8(static_cast<unsigned>(colours.size() - 1));
            for (const Pixel c : colours)
                filterBytes.pixel(c);
            data = paletteIndices(pic, b, index, colours.size() <= 2);
        } else if (filter == TightFilter::Gradient) {
            filterBytes.u8(2);
            data = gradient(pic, b);
        } else {
            for (int y = b.y; y < b.y + b.h; ++y)
                for (int x = b.x; x < b.x + b.w; ++x)
                    data.pixel(pic.at(x, y));
        }
        if (resetStream)
            reset(stream);
        const unsigned control = (stream << 4) | (filter == TightFilter::Copy ? 0 : 0x40)
            | (resetStream ? 1u << stream : 0);
        rectFromData(update, b, control, filterBytes, data);
    }

    // A basic rectangle of hand-made filtered data, compressed through the control byte's
    // stream where it is long enough.
    void rectFromData(UpdateBuilder& update, Box b, unsigned control, const RfbStream& filterBytes,
        const RfbStream& data)
    {
        update.header(b.x, b.y, b.w, b.h, rfbEncodingTight);
        update.body().u8(control).append(filterBytes);
        if (data.size() < 12) {
            update.body().append(data);
            return;
        }
        const RfbStream compressed = compress((control >> 4) & 3, data);
        compactLength(update.body(), static_cast<uint32_t>(compressed.size())).append(compressed);
    }

    // Box b of pic as a JPEG rectangle at the given libjpeg quality.
    static void jpeg(
        UpdateBuilder& update, const Picture& pic, Box b, int quality, bool fullChroma = false)
    {
        jpegData(update, b, jpegOf(pic, b, quality, fullChroma));
    }

    // Box b of pic as a server sends it: in rectangles of at most 256 x 256 pixels, each a fill
    // where it is solid, the palette filter where it has 256 colours or fewer, else JPEG at the
    // given JPEG quality level (0 to 9) or, with none, the copy filter.
    void likeAServer(UpdateBuilder& update, const Picture& pic, Box b, int jpegLevel = -1)
    {
        for (int y = b.y; y < b.y + b.h; y += 256) {
            for (int x = b.x; x < b.x + b.w; x += 256) {
                const Box r { x, y, std::min(256, b.x + b.w - x), std::min(256, b.y + b.h - y) };
                const size_t colours = colourCount(pic, r);
                if (colours == 1)
                    fill(update, r, pic.at(r.x, r.y));
                else if (colours <= 256)
                    basic(update, pic, r, TightFilter::Palette, 1);
                else if (jpegLevel >= 0)
                    jpeg(update, pic, r, kJpegQualities[jpegLevel], jpegLevel >= 6);
                else
                    basic(update, pic, r, TightFilter::Copy, 0);
            }
        }
    }

    // A JPEG rectangle whose data is given.
    static void jpegData(UpdateBuilder& update, Box b, const RfbStream& data)
    {
        update.header(b.x, b.y, b.w, b.h, rfbEncodingTight);
        compactLength(update.body().u8(0x90), static_cast<uint32_t>(data.size())).append(data);
    }

    // Starts the given stream anew, as a server does before it sets the stream's reset bit.
    void reset(int stream) { deflateReset(&m_streams[stream]); }

    // The given stream's next bytes for data.
    RfbStream compress(int stream, const RfbStream& data)
    {
        return deflateFlushed(m_streams[stream], data);
    }

    // The gradient filter's data for box b of pic: each component less its prediction from
    // the left, above and above-left neighbours (0 outside the box), clamped to its range,
    // modulo the range.
    static RfbStream gradient(const Picture& pic, Box b)
    {
        struct Component {
            int shift, max;
        };
        constexpr Component components[] = { { 11, 31 }, { 5, 63 }, { 0, 31 } };
        auto at = [&](int x, int y, const Component& c) {
            return x < 0 || y < 0 ? 0 : (pic.at(b.x + x, b.y + y) >> c.shift) & c.max;
        };
        RfbStream s;
        for (int y = 0; y < b.h; ++y) {
            for (int x = 0; x < b.w; ++x) {
                unsigned difference = 0;
                for (const Component& c : components) {
                    const int predicted = std::clamp(
                        at(x - 1, y, c) + at(x, y - 1, c) - at(x - 1, y - 1, c), 0, c.max);
                    difference |= ((at(x, y, c) - predicted) & c.max) << c.shift;
                }
                s.pixel(static_cast<Pixel>(difference));
            }
        }
        return s;
    }

private:
    // libjpeg's quality for each JPEG quality level, about as TigerVNC's Xvnc chooses it, which
    // also keeps the chroma at full resolution from level 6 on.
    static constexpr int kJpegQualities[10] = { 15, 29, 41, 42, 62, 77, 79, 86, 92, 100 };

    // The colours of box b, counted up to 257.
    static size_t colourCount(const Picture& pic, Box b)
    {
        std::map<Pixel, int> seen;
        for (int y = b.y; y < b.y + b.h && seen.size() <= 256; ++y)
            for (int x = b.x; x < b.x + b.w; ++x)
                seen.emplace(pic.at(x, y), 0);
        return seen.size();
    }

    // One bit a pixel for two colours or fewer (most significant first, rows padded to a byte),
    // else one byte.
    static RfbStream paletteIndices(
        const Picture& pic, Box b, const std::map<Pixel, int>& index, bool oneBit)
    {
        RfbStream s;
        for (int y = b.y; y < b.y + b.h; ++y) {
            if (!oneBit) {
                for (int x = b.x; x < b.x + b.w; ++x)
                    s.u8(index.at(pic.at(x, y)));
                continue;
            }
            for (int x = 0; x < b.w; x += 8) {
                unsigned byte = 0;
                for (int i = 0; i < 8; ++i)
                    byte |= (x + i < b.w && index.at(pic.at(b.x + x + i, y))) ? 0x80u >> i : 0;
                s.u8(byte);
            }
        }
        return s;
    }

    z_stream m_streams[4] {};
};

} // namespace rfbtest
