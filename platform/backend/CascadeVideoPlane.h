// The picture a shown scaler puts on the output, as the display and the backends read it.
// Inside the platform only: the application drives the scaler through VideoScaler.h.
#pragma once

#include "CascadeGeometry.h"

#include <cstdint>

struct CascadeVideoPlane {
    const uint8_t* pVram = nullptr; // RGB565, rows of pitch pixels
    CascadeDims source;
    uint32_t pitch = 0; // pixels per row, at least source.w
    CascadeRect dest; // where the source is scaled to, in output pixels
    CascadeRect crop; // the part of the output where the picture may show
};

// The picture of the one scaler that is shown, or null when none is. Framework thread.
const CascadeVideoPlane* CascadeShownVideoPlane();

// The output pixels whose picture may change when sourceArea (source pixels) changes: its place
// in the destination, grown for a scaling filter that reads the source pixels next to each
// sample (bilinear, or nearest), and cut to the destination and the crop.
CascadeRect CascadeVideoOutputArea(const CascadeVideoPlane& video, const CascadeRect& sourceArea);
