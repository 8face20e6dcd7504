// The framework's geometry values: points, sizes and rectangles in screen pixels. Plain values,
// copied freely, usable from any thread.
#pragma once

#include <cstdint>

struct CascadePoint {
    int32_t x = 0;
    int32_t y = 0;

    constexpr CascadePoint() = default;
    constexpr CascadePoint(int32_t px, int32_t py)
        : x(px)
        , y(py)
    {
    }
    bool operator==(const CascadePoint&) const = default;
};

struct CascadeDims {
    uint32_t w = 0;
    uint32_t h = 0;

    constexpr CascadeDims() = default;
    constexpr CascadeDims(uint32_t width, uint32_t height)
        : w(width)
        , h(height)
    {
    }
    bool operator==(const CascadeDims&) const = default;
};

// x, y is the top-left pixel; the rectangle covers w columns and h rows from there.
struct CascadeRect {
    int32_t x = 0;
    int32_t y = 0;
    uint32_t w = 0;
    uint32_t h = 0;

    constexpr CascadeRect() = default;
    constexpr CascadeRect(int32_t px, int32_t py, uint32_t width, uint32_t height)
        : x(px)
        , y(py)
        , w(width)
        , h(height)
    {
    }
    bool operator==(const CascadeRect&) const = default;

    // Shrinks by dx at the left and at the right and by dy at the top and at the bottom
    // (negative values grow it); a side that would shrink below zero becomes zero.
    void InsetRect(int32_t dx, int32_t dy);

    // True when the pixel at point lies inside; an empty rectangle contains nothing.
    bool PointInRect(const CascadePoint& point) const;

    bool IsEmpty() const { return w == 0 || h == 0; }
    // One past the last column and row, in 64 bits so that no sum overflows.
    int64_t Right() const { return int64_t(x) + w; }
    int64_t Bottom() const { return int64_t(y) + h; }

    // The common part of both rectangles; empty (0, 0, 0, 0) when they do not overlap.
    CascadeRect Intersect(const CascadeRect& other) const;
    // The smallest rectangle covering both; an empty rectangle adds nothing.
    CascadeRect Union(const CascadeRect& other) const;
};
