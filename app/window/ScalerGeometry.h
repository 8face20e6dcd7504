// Where the scaler puts pictures on the television output. Pure arithmetic on plain values.
#pragma once

#include "CascadeGeometry.h"

// The screen rectangle mapped into the output's scale rectangle, each value rounded.
CascadeRect screenToOutputRect(const CascadeRect& screen, const CascadeRect& scale);

// The source scaled uniformly to fit inside the scale rectangle and centred in it. Source sides
// count as 16-bit numbers, as the framebuffer's are.
CascadeRect fitToScaleRect(const CascadeDims& source, const CascadeRect& scale);
