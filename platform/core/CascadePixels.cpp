#include "CascadePixels.h"

namespace CascadePixels {

namespace {

    uint32_t channel(uint32_t pixel, int shift)
    {
        return (pixel >> shift) & 0xFF;
    }

} // namespace

uint32_t BlendOver(uint32_t source, uint32_t destination)
{
    const uint32_t sa = source & 0xFF;
    if (sa == 255)
        return source;
    if (sa == 0)
        return destination;
    const uint32_t da = destination & 0xFF;
    // Everything in units of 255 x 255 so that an opaque destination reduces to the usual
    // s * a + d * (1 - a) with a single rounding.
    const uint32_t sourceWeight = sa * 255;
    const uint32_t destinationWeight = da * (255 - sa);
    const uint32_t totalWeight = sourceWeight + destinationWeight;
    uint32_t result = (totalWeight + 127) / 255;
    for (int shift = 8; shift <= 24; shift += 8) {
        const uint32_t mixed = channel(source, shift) * sourceWeight
            + channel(destination, shift) * destinationWeight;
        result |= ((mixed + totalWeight / 2) / totalWeight) << shift;
    }
    return result;
}

uint32_t FromRgb565(uint16_t pixel)
{
    const uint32_t r = pixel >> 11;
    const uint32_t g = (pixel >> 5) & 0x3F;
    const uint32_t b = pixel & 0x1F;
    return (r << 3 | r >> 2) << 24 | (g << 2 | g >> 4) << 16 | (b << 3 | b >> 2) << 8 | 0xFF;
}

} // namespace CascadePixels
