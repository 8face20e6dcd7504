// A colour packed as 0xRRGGBBAA; alpha 0 is fully transparent, 255 opaque. A plain value.
#pragma once

#include <cstdint>

struct CascadeColor {
    uint32_t rgba = 0;

    constexpr CascadeColor() = default;
    constexpr CascadeColor(uint32_t packed)
        : rgba(packed)
    {
    }
    constexpr CascadeColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
        : rgba(uint32_t(r) << 24 | uint32_t(g) << 16 | uint32_t(b) << 8 | a)
    {
    }
    bool operator==(const CascadeColor&) const = default;

    constexpr uint8_t Red() const { return uint8_t(rgba >> 24); }
    constexpr uint8_t Green() const { return uint8_t(rgba >> 16); }
    constexpr uint8_t Blue() const { return uint8_t(rgba >> 8); }
    constexpr uint8_t Alpha() const { return uint8_t(rgba); }
};
