// Pixel arithmetic shared by the bitmaps and the software compositor. Pixels are CascadeColor
// values (0xRRGGBBAA), not premultiplied.
#pragma once

#include <cstdint>

namespace CascadePixels {

// Source drawn over destination by the source's alpha (the "over" operator).
uint32_t BlendOver(uint32_t source, uint32_t destination);

// An RGB565 pixel widened to an opaque colour, replicating the top bits into the low ones.
uint32_t FromRgb565(uint16_t pixel);

} // namespace CascadePixels
