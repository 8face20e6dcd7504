// Full-screen FramebufferUpdate messages of the synthetic desktop in each encoding the viewer
// decodes, as the benchmarks send them.
#pragma once

#include "rfb_stream.h"

enum class Encoding {
    Raw,
    CopyRect,
    RRE,
    CoRRE,
    Hextile,
    ZRLE,
    TightLossless,
    TightJpeg6,
    TightJpeg9
};
constexpr Encoding kEncodings[]
    = { Encoding::Raw, Encoding::CopyRect, Encoding::RRE, Encoding::CoRRE, Encoding::Hextile,
          Encoding::ZRLE, Encoding::TightLossless, Encoding::TightJpeg6, Encoding::TightJpeg9 };

const char* encodingName(Encoding encoding);
uint32_t encodingNumber(Encoding encoding);

// The rows CopyRect's update scrolls the screen up by: one text line of the desktop.
constexpr int kCopyRectScroll = 16;

// One update covering all of desktop, with its pixels put on the wire by wire: CopyRect is a
// scroll of the whole screen by one text line, CoRRE comes in the 48 x 48 pieces servers use, ZRLE
// and Tight in 16-bit pixels whatever wire says, each update with zlib streams of their own as
// after a reconnection; Tight in rectangles of 256 x 256, lossless or with JPEG at quality 6 or
// 9 where a rectangle has many colours.
rfbtest::RfbStream desktopUpdate(
    const rfbtest::Picture& desktop, Encoding encoding, rfbtest::WirePixels wire = {});
