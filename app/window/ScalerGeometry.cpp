#include "ScalerGeometry.h"

#include <cstdint>

CascadeRect screenToOutputRect(const CascadeRect& screen, const CascadeRect& scale)
{
    const double xScale = double(scale.w) / double(screen.w);
    const double yScale = double(scale.h) / double(screen.h);
    return CascadeRect(int32_t(screen.x * xScale + scale.x + 0.5),
        int32_t(screen.y * yScale + scale.y + 0.5), uint32_t(screen.w * xScale + 0.5),
        uint32_t(screen.h * yScale + 0.5));
}

CascadeRect fitToScaleRect(const CascadeDims& source, const CascadeRect& scale)
{
    const double width = uint16_t(source.w);
    const double height = uint16_t(source.h);
    const double xRatio = scale.w / width;
    const double yRatio = scale.h / height;
    const double factor = xRatio < yRatio ? xRatio : yRatio;
    const uint32_t outW = uint32_t(width * factor);
    const uint32_t outH = uint32_t(height * factor);
    return CascadeRect(scale.x + int32_t((scale.w - outW) / 2),
        scale.y + int32_t((scale.h - outH) / 2), outW, outH);
}
