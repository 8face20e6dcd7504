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
