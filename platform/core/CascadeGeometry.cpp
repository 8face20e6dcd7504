#include "CascadeGeometry.h"

#include <algorithm>

namespace {

// Shrinks one axis by inset at both ends; the extent never goes below zero.
void insetAxis(int32_t& origin, uint32_t& extent, int32_t inset)
{
    const int64_t shrunk = int64_t(extent) - 2 * int64_t(inset);
    origin = int32_t(int64_t(origin) + inset);
    extent = uint32_t(std::clamp<int64_t>(shrunk, 0, UINT32_MAX));
}

} // namespace

void CascadeRect::InsetRect(int32_t dx, int32_t dy)
{
    insetAxis(x, w, dx);
    insetAxis(y, h, dy);
}

bool CascadeRect::PointInRect(const CascadePoint& point) const
{
    return point.x >= x && point.x < Right() && point.y >= y && point.y < Bottom();
}

CascadeRect CascadeRect::Intersect(const CascadeRect& other) const
{
    const int64_t left = std::max<int64_t>(x, other.x);
    const int64_t top = std::max<int64_t>(y, other.y);
    const int64_t right = std::min(Right(), other.Right());
    const int64_t bottom = std::min(Bottom(), other.Bottom());
    if (right <= left || bottom <= top)
        return {};
    return { int32_t(left), int32_t(top), uint32_t(right - left), uint32_t(bottom - top) };
}

CascadeRect CascadeRect::Union(const CascadeRect& other) const
{
    if (other.IsEmpty())
        return *this;
    if (IsEmpty())
        return other;
    const int64_t left = std::min<int64_t>(x, other.x);
    const int64_t top = std::min<int64_t>(y, other.y);
    const int64_t right = std::max(Right(), other.Right());
    const int64_t bottom = std::max(Bottom(), other.Bottom());
    return { int32_t(left), int32_t(top), uint32_t(right - left), uint32_t(bottom - top) };
}
