// Screenshots of an X display taken with xwd, parsed into pixels, and reduced to RGB565 the way a
// VNC server reduces them for a client that asks for 16-bit 5-6-5 pixels.
#pragma once

#include "rgb565_image.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A true-colour picture in the X server's own pixel values.
struct XwdImage {
    int width = 0;
    int height = 0;
    int depth = 0;
    uint32_t redMask = 0;
    uint32_t greenMask = 0;
    uint32_t blueMask = 0;
    std::vector<uint32_t> pixels; // row after row, width pixels each
};

// Parses an xwd file (ZPixmap, TrueColor or DirectColor, 16, 24 or 32 bits a pixel). Only pixel
// values are read: xwd leaves pad bytes uninitialised. Throws std::runtime_error on anything else.
XwdImage parseXwd(std::string_view file);

// xwd -root of display. Throws std::runtime_error.
XwdImage captureDisplay(const std::string& display);

// How a server turns a channel of more bits into one of fewer: (v * newMax + bias) / oldMax,
// the bias differing between servers. A channel that already has the wanted bits stays as it is.
Rgb565Image reduceToRgb565(const XwdImage& image, uint32_t roundingBias);
