#include "UiLayout.h"

#include <algorithm>
#include <cmath>

UiLayout::UiLayout()
    : UiLayout(CascadeScreen().GetUiScale(), CascadeScreen().GetSafeRect())
{
}

UiLayout::UiLayout(double scale, const CascadeRect& safe)
    : m_scale(scale)
    , m_safe(safe)
{
}

uint32_t UiLayout::px(uint32_t length) const
{
    return uint32_t(std::lround(length * m_scale));
}

int32_t UiLayout::px(int32_t length) const
{
    return int32_t(std::lround(length * m_scale));
}

CascadeFont UiLayout::font(const char* face, CascadeFontWeight weight, uint32_t points) const
{
    return CascadeFont(CascadeFont::Attributes(face, weight, std::max(px(points), 1u)));
}

CascadeRect UiLayout::centred(uint32_t width, uint32_t height) const
{
    width = std::min(width, m_safe.w);
    height = std::min(height, m_safe.h);
    return CascadeRect(m_safe.x + int32_t((m_safe.w - width) / 2),
        m_safe.y + int32_t((m_safe.h - height) / 2), width, height);
}

CascadeRect UiLayout::inside(const CascadeRect& rect) const
{
    const uint32_t width = std::min(rect.w, m_safe.w);
    const uint32_t height = std::min(rect.h, m_safe.h);
    const int32_t x = std::clamp(rect.x, m_safe.x, m_safe.x + int32_t(m_safe.w - width));
    const int32_t y = std::clamp(rect.y, m_safe.y, m_safe.y + int32_t(m_safe.h - height));
    return CascadeRect(x, y, width, height);
}
