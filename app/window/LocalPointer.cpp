#include "LocalPointer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace {

// RGB565 widened to 8 bits a channel by repeating the top bits, as the display does with the
// picture, so that the pointer has the colours it has in the picture.
CascadeColor widen(Pixel p)
{
    const int r = p >> 11, g = (p >> 5) & 63, b = p & 31;
    return CascadeColor(
        uint8_t(r << 3 | r >> 2), uint8_t(g << 2 | g >> 4), uint8_t(b << 3 | b >> 2), 255);
}

// The arrow shown where a server sends an empty shape (an X server without a window manager
// has no cursor of its own): black outline, white inside, the hot spot at its tip.
constexpr const char* kArrow[] = {
    "X           ",
    "XX          ",
    "XoX         ",
    "XooX        ",
    "XoooX       ",
    "XooooX      ",
    "XoooooX     ",
    "XooooooX    ",
    "XoooooooX   ",
    "XooooooooX  ",
    "XoooooooooX ",
    "XooooooXXXXX",
    "XoooXooX    ",
    "XooXXooX    ",
    "XoX  XooX   ",
    "XX   XooX   ",
    "X     XooX  ",
    "      XooX  ",
    "       XX   ",
};

CursorShape defaultArrow()
{
    CursorShape arrow {};
    arrow.height = int(std::size(kArrow));
    arrow.width = int(std::strlen(kArrow[0]));
    const int rowBytes = (arrow.width + 7) / 8;
    for (int y = 0; y < arrow.height; ++y)
        for (int x = 0; x < arrow.width; ++x) {
            const char c = kArrow[y][x];
            if (c == ' ')
                continue;
            arrow.pixels[y * arrow.width + x] = c == 'o' ? 0xFFFF : 0x0000;
            arrow.mask[y * rowBytes + x / 8] |= uint8_t(0x80 >> (x % 8));
        }
    return arrow;
}

} // namespace

void LocalPointer::OnPaint(CascadeBitmap& bitmap)
{
    if (m_bHidden || m_scaled.IsEmpty())
        return;
    const CascadeRect rect = GetRectAbsolute();
    bitmap.DrawBitmap(m_scaled, CascadePoint(rect.x, rect.y));
}

void LocalPointer::SetShape(const CursorShape& shape)
{
    if (shape.width == 0 || shape.height == 0) {
        SetShape(defaultArrow());
        return;
    }
    m_shapeDims = CascadeDims(uint32_t(shape.width), uint32_t(shape.height));
    m_hotSpot = CascadePoint(shape.hotX, shape.hotY);
    m_shape.assign(size_t(shape.width) * shape.height, CascadeColor());
    for (int y = 0; y < shape.height; ++y)
        for (int x = 0; x < shape.width; ++x)
            if (shape.Shows(x, y))
                m_shape[size_t(y) * shape.width + x] = widen(shape.pixels[y * shape.width + x]);
    place();
}

void LocalPointer::Clear()
{
    m_shape.clear();
    m_shapeDims = CascadeDims();
    place();
}

void LocalPointer::SetPicture(const CascadeDims& framebuffer, const CascadeRect& outputRect)
{
    m_framebuffer = framebuffer;
    m_outputRect = outputRect;
    place();
}

void LocalPointer::MoveTo(uint32_t x, uint32_t y)
{
    m_pointer = CascadePoint(int32_t(x), int32_t(y));
    if (m_scaled.IsEmpty())
        return;
    const CascadePoint at = scaledTopLeft();
    const CascadeDims dims = m_scaled.GetDims();
    if (CascadeRect(at.x, at.y, dims.w, dims.h) != GetRectAbsolute())
        SetRectAbsolute(CascadeRect(at.x, at.y, dims.w, dims.h));
}

void LocalPointer::SetHidden(bool hidden)
{
    m_bHidden = hidden;
    Redraw();
}

double LocalPointer::scale() const
{
    return double(m_outputRect.w) / m_framebuffer.w;
}

CascadePoint LocalPointer::scaledTopLeft() const
{
    return CascadePoint(m_outputRect.x + int32_t(std::floor((m_pointer.x - m_hotSpot.x) * scale())),
        m_outputRect.y + int32_t(std::floor((m_pointer.y - m_hotSpot.y) * scale())));
}

void LocalPointer::place()
{
    Redraw();
    if (m_framebuffer.w == 0 || m_shape.empty()) {
        m_scaled = CascadeBitmap();
        return;
    }
    // The shape, as the scaler scales the picture around it; nearest neighbour keeps it crisp.
    const CascadeDims dims(std::max(uint32_t(std::lround(m_shapeDims.w * scale())), 1u),
        std::max(uint32_t(std::lround(m_shapeDims.h * scale())), 1u));
    m_scaled.Create(dims);
    for (uint32_t y = 0; y < dims.h; ++y)
        for (uint32_t x = 0; x < dims.w; ++x)
            m_scaled.GetPixels()[y * dims.w + x]
                = m_shape[size_t(y * m_shapeDims.h / dims.h) * m_shapeDims.w
                    + x * m_shapeDims.w / dims.w]
                      .rgba;
    const CascadePoint at = scaledTopLeft();
    SetRectAbsolute(CascadeRect(at.x, at.y, dims.w, dims.h));
}
