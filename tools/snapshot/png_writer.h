// Writes an RGB565 picture as an 8-bit RGB PNG file. Any thread; touches nothing shared.
#pragma once

#include "session.h"

#include <string>

// Widens one RGB565 pixel to 8 bits a channel by bit replication, so that 0 stays 0 and the
// channel maximum becomes 255. Returns red, green and blue in bits 16-23, 8-15 and 0-7.
unsigned widenRgb565(Pixel pixel);

// Writes width x height pixels, rows pitch pixels apart, to path. Returns an empty string on
// success, else what went wrong; no partly written file is left behind.
std::string writeRgb565Png(
    const std::string& path, const Pixel* pixels, int pitch, int width, int height);
