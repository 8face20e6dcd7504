// The snapshot's stand-in for scaler video memory: RGB565 rows whose pitch is the width rounded
// up to a multiple of 32 pixels, as a hardware scaler lays them out. Allocated on the main thread
// before the communication thread starts; read back only after that thread has been joined.
#pragma once

#include "session.h"

#include <string>
#include <vector>

constexpr int kScalerPitchAlign = 32;
constexpr int kScalerMaxSide = 4096;

struct VideoBuffer {
    int width = 0;
    int height = 0;
    int pitch = 0; // pixels from one row to the next
    std::vector<Pixel> pixels;
};

// Empty when a scaler could show a framebuffer of this size, else a message saying why not.
std::string checkScalerSize(unsigned width, unsigned height);

// A zeroed buffer for a size that checkScalerSize accepted; throws std::bad_alloc when the
// memory cannot be had.
VideoBuffer allocateVideoBuffer(int width, int height);

// "out of memory: a picture of W x H pixels", what the snapshot says when that happens.
std::string outOfMemory(int width, int height);
