#include "rgb565_image.h"

#include <cstdlib>
#include <png.h>
#include <sstream>
#include <stdexcept>

namespace {
constexpr int kReportedDifferences = 5;

std::string describePixel(uint16_t p)
{
    std::ostringstream text;
    text << "(" << (p >> 11) << "," << ((p >> 5) & 0x3f) << "," << (p & 0x1f) << ")";
    return text.str();
}
// The three channels of p, widened to 8 bits by bit replication.
void widen(uint16_t p, int* rgb)
{
    const int r = p >> 11, g = (p >> 5) & 0x3f, b = p & 0x1f;
    rgb[0] = r << 3 | r >> 2;
    rgb[1] = g << 2 | g >> 4;
    rgb[2] = b << 3 | b >> 2;
}
} // namespace

double meanChannelError(const Rgb565Image& expected, const Rgb565Image& actual)
{
    double sum = 0;
    for (size_t i = 0; i < expected.pixels.size(); ++i) {
        int e[3], a[3];
        widen(expected.pixels[i], e);
        widen(actual.pixels[i], a);
        for (int c = 0; c < 3; ++c)
            sum += std::abs(e[c] - a[c]);
    }
    return sum / (3.0 * static_cast<double>(expected.pixels.size()));
}

ImageComparison compareImages(const Rgb565Image& expected, const Rgb565Image& actual)
{
    ImageComparison result;
    std::ostringstream report;
    if (expected.width != actual.width || expected.height != actual.height) {
        result.differing = static_cast<long>(expected.pixels.size());
        report << "size " << actual.width << "x" << actual.height << ", expected " << expected.width
               << "x" << expected.height;
        result.report = report.str();
        return result;
    }
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x) {
            if (expected.at(x, y) == actual.at(x, y))
                continue;
            if (result.differing++ < kReportedDifferences)
                report << "at (" << x << "," << y << ") " << describePixel(actual.at(x, y))
                       << ", expected " << describePixel(expected.at(x, y)) << "; ";
        }
    }
    if (result.differing)
        report << result.differing << " pixels differ";
    result.report = report.str();
    return result;
}

Rgb565Image readPngAsRgb565(const std::string& path)
{
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        throw std::runtime_error(path + ": " + image.message);
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr))
        throw std::runtime_error(path + ": " + image.message);
    Rgb565Image result { static_cast<int>(image.width), static_cast<int>(image.height), {} };
    result.pixels.reserve(static_cast<size_t>(image.width) * image.height);
    for (size_t i = 0; i < rgb.size(); i += 3)
        result.pixels.push_back((rgb[i] >> 3) << 11 | (rgb[i + 1] >> 2) << 5 | rgb[i + 2] >> 3);
    return result;
}
