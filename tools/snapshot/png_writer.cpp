#include "png_writer.h"

#include <png.h>
#include <vector>

unsigned widenRgb565(Pixel pixel)
{
    unsigned r = pixel >> 11, g = (pixel >> 5) & 0x3f, b = pixel & 0x1f;
    r = (r << 3) | (r >> 2);
    g = (g << 2) | (g >> 4);
    b = (b << 3) | (b >> 2);
    return r << 16 | g << 8 | b;
}

std::string writeRgb565Png(
    const std::string& path, const Pixel* pixels, int pitch, int width, int height)
{
    std::vector<png_byte> rgb(static_cast<size_t>(width) * height * 3);
    png_byte* out = rgb.data();
    for (int y = 0; y < height; ++y) {
        const Pixel* row = pixels + static_cast<size_t>(y) * pitch;
        for (int x = 0; x < width; ++x) {
            unsigned colour = widenRgb565(row[x]);
            *out++ = colour >> 16;
            *out++ = colour >> 8;
            *out++ = colour;
        }
    }
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGB;
    // libpng removes a partly written file itself.
    if (png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr))
        return {};
    return image.message;
}
