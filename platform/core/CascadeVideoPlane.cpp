#include "CascadeVideoPlane.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The output pixels [first, end) along one axis, from the destination's origin, whose samples
// may read source pixels [from, to): the sample of output pixel p lies at source position
// (p + 0.5) * size / extent, and a bilinear filter reads the pixel centres on either side of it.
std::pair<int64_t, int64_t> outputSpan(
    uint32_t from, uint32_t to, uint32_t destExtent, uint32_t sourceSize)
{
    const double scale = double(destExtent) / sourceSize;
    const double first = (from - 0.5) * scale - 0.5;
    const double end = (to + 0.5) * scale - 0.5;
    // A pixel more each way for the rounding of a GPU's texture coordinates.
    return { int64_t(std::floor(first)) - 1, int64_t(std::ceil(end)) + 1 };
}

int32_t clampToInt32(int64_t v)
{
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

} // namespace

CascadeRect CascadeVideoOutputArea(const CascadeVideoPlane& video, const CascadeRect& sourceArea)
{
    const CascadeRect inside = sourceArea.Intersect({ 0, 0, video.source.w, video.source.h });
    if (inside.IsEmpty() || video.dest.IsEmpty())
        return {};
    const auto [left, right]
        = outputSpan(uint32_t(inside.x), uint32_t(inside.Right()), video.dest.w, video.source.w);
    const auto [top, bottom]
        = outputSpan(uint32_t(inside.y), uint32_t(inside.Bottom()), video.dest.h, video.source.h);
    const int32_t x = clampToInt32(video.dest.x + left), y = clampToInt32(video.dest.y + top);
    const CascadeRect grown(x, y, uint32_t(std::max<int64_t>(0, video.dest.x + right - x)),
        uint32_t(std::max<int64_t>(0, video.dest.y + bottom - y)));
    return grown.Intersect(video.dest).Intersect(video.crop);
}
