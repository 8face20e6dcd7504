// Software composition of the two planes, as the television shows them: the video plane
// scaled to its destination (nearest pixel, sampled at pixel centres) inside its crop, black
// where there is no picture, and the graphics plane blended over it by alpha.
#pragma once

#include "CascadeBitmap.h"
#include "CascadeVideoPlane.h"

#include <cstdint>
#include <vector>

// The composed output, opaque and of the graphics plane's size; video may be null.
CascadeBitmap CascadeComposeOutput(const CascadeBitmap& graphics, const CascadeVideoPlane* video);

// Copies area (source pixels, inside the source) of the video memory, rows of pitch pixels,
// into destination: the area's top-left pixel first, rows destinationPitch pixels apart. The
// only read of memory that the decoder may be writing at the same time: the ThreadSanitizer run
// suppresses exactly this function.
void CascadeCopySharedVideoMemory(const CascadeVideoPlane& video, const CascadeRect& area,
    uint16_t* destination, uint32_t destinationPitch);
