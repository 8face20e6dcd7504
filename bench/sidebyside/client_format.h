// The pixel formats of the side-by-side server: the one it announces, and the translation of
// the desktop's RGB565 pixels into whatever true-colour format a client asks for. Formats are
// held in host order, as rfbproto's records are after Swap16IfLE.
#pragma once

#include "rfb_stream.h"
#include "rfbproto.h"

#include <string>

// The server's own format, RGB565 least significant byte first: a client that keeps the server's
// format (gtk-vnc by default) then reads the same bytes as our viewer does.
rfbPixelFormat rgb565Format();

// Empty when the server can encode into format, else why not.
std::string unsupportedReason(const rfbPixelFormat& format);

// The writer of pixels in format; format must be supported.
rfbtest::WirePixels wirePixels(const rfbPixelFormat& format);

// "RGB565", "32 bpp" and the like, for the tables.
std::string describe(const rfbPixelFormat& format);
