#include "client_format.h"

namespace {

// An RGB565 channel of width bits, scaled to 0..max with rounding.
uint32_t channel(unsigned value, int bits, unsigned max)
{
    const unsigned sourceMax = (1u << bits) - 1;
    return (value * max + sourceMax / 2) / sourceMax;
}

uint32_t translate(const rfbPixelFormat& f, Pixel p)
{
    return channel(p >> 11, 5, f.redMax) << f.redShift
        | channel((p >> 5) & 0x3F, 6, f.greenMax) << f.greenShift
        | channel(p & 0x1F, 5, f.blueMax) << f.blueShift;
}

} // namespace

rfbPixelFormat rgb565Format()
{
    return { .bitsPerPixel = 16,
        .depth = 16,
        .bigEndian = 0,
        .trueColour = 1,
        .redMax = 31,
        .greenMax = 63,
        .blueMax = 31,
        .redShift = 11,
        .greenShift = 5,
        .blueShift = 0,
        .pad1 = 0,
        .pad2 = 0 };
}

std::string unsupportedReason(const rfbPixelFormat& format)
{
    if (!format.trueColour)
        return "asks for a colour map";
    if (format.bitsPerPixel != 8 && format.bitsPerPixel != 16 && format.bitsPerPixel != 32)
        return "asks for " + std::to_string(format.bitsPerPixel) + " bits per pixel";
    for (const int shift : { format.redShift, format.greenShift, format.blueShift })
        if (shift >= format.bitsPerPixel)
            return "asks for a channel outside its pixel";
    return {};
}

rfbtest::WirePixels wirePixels(const rfbPixelFormat& format)
{
    const int bytes = format.bitsPerPixel / 8;
    return { bytes, [format, bytes](rfbtest::RfbStream& s, Pixel p) {
                const uint32_t v = translate(format, p);
                for (int i = 0; i < bytes; ++i)
                    s.u8(v >> 8 * (format.bigEndian ? bytes - 1 - i : i));
            } };
}

std::string describe(const rfbPixelFormat& f)
{
    if (f.bitsPerPixel == 16 && f.redMax == 31 && f.greenMax == 63 && f.blueMax == 31
        && f.redShift == 11 && f.greenShift == 5 && f.blueShift == 0)
        return "RGB565";
    return std::to_string(f.bitsPerPixel) + " bpp";
}
