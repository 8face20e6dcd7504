// RGB565 pictures as tests compare them: the viewer's snapshot and a server's screenshot reduced
// to the pixel format the viewer asks for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Rgb565Image {
    int width = 0;
    int height = 0;
    std::vector<uint16_t> pixels; // row after row, width pixels each

    uint16_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

struct ImageComparison {
    long differing = 0; // pixels that differ; every pixel when the sizes differ
    std::string report; // empty when equal, else the sizes or the first differences
};

ImageComparison compareImages(const Rgb565Image& expected, const Rgb565Image& actual);

// The mean difference of two pictures of one size, per channel, in 8-bit levels (each channel
// widened by bit replication): how far a lossy picture is from the exact one.
double meanChannelError(const Rgb565Image& expected, const Rgb565Image& actual);

// Reads an 8-bit RGB (or grey, or with alpha) PNG file and keeps the top 5, 6 and 5 bits of its
// channels: the exact inverse of widening RGB565 by bit replication. Throws std::runtime_error.
Rgb565Image readPngAsRgb565(const std::string& path);
