/*
 * Runs xwd on a display's root window, parses the dump into pixel values with their channel masks,
 * and reduces such an image to RGB565 on request. parseXwd checks the header and the sizes before
 * it reads pixels, since bigEndian32 and readPixel index without checks of their own. The masks
 * travel with the image, so the reduction needs no knowledge of the source layout.
 */
#include "xwd_capture.h"

#include "x_display.h"

#include <bit>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {

// Header fields, each a big-endian 32-bit number, in file order.
enum XwdField {
    // An enumerator's value is its field's index, and four times that is the byte offset:
    // kPixmapWidth is 4 and starts at byte 16.
    kHeaderSize,
    kFileVersion,
    kPixmapFormat,
    kPixmapDepth,
    kPixmapWidth,
    kPixmapHeight,
    kXOffset,
    kByteOrder,
    kBitmapUnit,
    kBitmapBitOrder,
    kBitmapPad,
    kBitsPerPixel,
    kBytesPerLine,
    kVisualClass,
    kRedMask,
    kGreenMask,
    kBlueMask,
    kBitsPerRgb,
    kColormapEntries,
    kNColors,
    // Counts the unnamed fields after kNColors too, so the shortest accepted header is 25 * 4 =
    // 100 bytes.
    kFieldCount = 25,
};
constexpr uint32_t kXwdVersion = 7;
constexpr uint32_t kZPixmap = 2;
constexpr uint32_t kTrueColor = 4;
constexpr uint32_t kDirectColor = 5;
constexpr uint32_t kLsbFirst = 0;
constexpr size_t kColorEntrySize = 12;

uint32_t bigEndian32(std::string_view bytes, size_t offset)
{
    // The step through uint8_t prevents sign extension of bytes from 0x80 up where char is signed.
    auto b
        = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(bytes[offset + i])); };
    return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

// The bytes 0x34 0x12 give 0x1234 with lsbFirst and 0x3412 without.
uint32_t readPixel(std::string_view row, int x, int bytesPerPixel, bool lsbFirst)
{
    uint32_t value = 0;
    for (int i = 0; i < bytesPerPixel; ++i) {
        int shift = lsbFirst ? 8 * i : 8 * (bytesPerPixel - 1 - i);
        value |= static_cast<uint32_t>(static_cast<uint8_t>(row[x * bytesPerPixel + i])) << shift;
    }
    return value;
}

// Expects a non-zero mask of adjacent bits. The bias is added before the division and sets the
// rounding: reducing 103 from 8 to 5 bits gives 3193 / 255 = 12 with bias 0, but 3320 / 255 = 13
// with bias 127.
uint32_t reduceChannel(uint32_t pixel, uint32_t mask, int wantedBits, uint32_t bias)
{
    uint32_t value = (pixel & mask) >> std::countr_zero(mask);
    int bits = std::popcount(mask);
    if (bits == wantedBits)
        return value;
    uint32_t oldMax = (1u << bits) - 1, newMax = (1u << wantedBits) - 1;
    return (value * newMax + bias) / oldMax;
}

} // namespace

XwdImage parseXwd(std::string_view file)
{
    if (file.size() < kFieldCount * 4)
        throw std::runtime_error("xwd: short header");
    auto field = [&](XwdField f) { return bigEndian32(file, f * 4); };
    uint32_t visual = field(kVisualClass);
    uint32_t bitsPerPixel = field(kBitsPerPixel);
    if (field(kFileVersion) != kXwdVersion || field(kPixmapFormat) != kZPixmap
        || (visual != kTrueColor && visual != kDirectColor)
        || (bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32))
        throw std::runtime_error("xwd: not a 16-, 24- or 32-bit true-colour ZPixmap");
    XwdImage image;
    image.width = static_cast<int>(field(kPixmapWidth));
    image.height = static_cast<int>(field(kPixmapHeight));
    image.depth = static_cast<int>(field(kPixmapDepth));
    image.redMask = field(kRedMask);
    image.greenMask = field(kGreenMask);
    image.blueMask = field(kBlueMask);
    size_t bytesPerLine = field(kBytesPerLine);
    // The colour table lies between header and pixels, even for true colour: a 107-byte header and
    // 256 entries put the first pixel at 107 + 3072 = 3179.
    size_t dataStart = field(kHeaderSize) + field(kNColors) * kColorEntrySize;
    // A zero mask would make reduceChannel shift by 32, which is undefined for a 32-bit value.
    if (!image.redMask || !image.greenMask || !image.blueMask
        || bytesPerLine < static_cast<size_t>(image.width) * bitsPerPixel / 8
        || file.size() < dataStart + bytesPerLine * image.height)
        throw std::runtime_error("xwd: truncated or inconsistent image");
    bool lsbFirst = field(kByteOrder) == kLsbFirst;
    image.pixels.reserve(static_cast<size_t>(image.width) * image.height);
    for (int y = 0; y < image.height; ++y) {
        // Rows may end in padding, so each starts at a multiple of bytesPerLine, not of the pixel
        // width.
        std::string_view row = file.substr(dataStart + bytesPerLine * y, bytesPerLine);
        for (int x = 0; x < image.width; ++x)
            image.pixels.push_back(readPixel(row, x, bitsPerPixel / 8, lsbFirst));
    }
    return image;
}

XwdImage captureDisplay(const std::string& display)
{
    // Standard error is kept apart because the captured output is the binary dump itself.
    std::unique_ptr<ChildProcess> xwd
        = runOnDisplay(display, { "xwd", "-root", "-silent" }, "/dev/null");
    if (xwd->waitForExit(30s) != 0)
        throw std::runtime_error("xwd failed on " + display);
    return parseXwd(xwd->output());
}

Rgb565Image reduceToRgb565(const XwdImage& image, uint32_t roundingBias)
{
    Rgb565Image result { image.width, image.height, {} };
    result.pixels.reserve(image.pixels.size());
    for (uint32_t p : image.pixels) {
        uint32_t r = reduceChannel(p, image.redMask, 5, roundingBias);
        uint32_t g = reduceChannel(p, image.greenMask, 6, roundingBias);
        uint32_t b = reduceChannel(p, image.blueMask, 5, roundingBias);
        result.pixels.push_back(static_cast<uint16_t>(r << 11 | g << 5 | b));
    }
    return result;
}
