#include "video_buffer.h"

std::string checkScalerSize(unsigned width, unsigned height)
{
    if (width > 0 && height > 0 && width <= kScalerMaxSide && height <= kScalerMaxSide)
        return {};
    return "the server's framebuffer is " + std::to_string(width) + " x " + std::to_string(height)
        + " pixels; a scaler shows 1 x 1 up to " + std::to_string(kScalerMaxSide) + " x "
        + std::to_string(kScalerMaxSide);
}

std::string outOfMemory(int width, int height)
{
    return "out of memory: a picture of " + std::to_string(width) + " x " + std::to_string(height)
        + " pixels";
}

VideoBuffer allocateVideoBuffer(int width, int height)
{
    VideoBuffer buffer;
    buffer.width = width;
    buffer.height = height;
    buffer.pitch = (width + kScalerPitchAlign - 1) / kScalerPitchAlign * kScalerPitchAlign;
    buffer.pixels.assign(static_cast<size_t>(buffer.pitch) * height, 0);
    return buffer;
}
