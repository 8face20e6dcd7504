#include "CascadeBitmap.h"

#include "CascadeFile.h"
#include "CascadeFontFace.h"
#include "CascadePixels.h"
#include "output_streams.h"

#include <SDL_image.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

CascadeBitmap::CascadeBitmap(const CascadeDims& dims)
{
    Create(dims);
}

void CascadeBitmap::Create(const CascadeDims& dims)
{
    m_dims = dims;
    m_pixels.assign(size_t(dims.w) * dims.h, 0);
    m_inkColumns = (dims.w + kInkTile - 1) / kInkTile;
    m_ink.assign(size_t(m_inkColumns) * ((dims.h + kInkTile - 1) / kInkTile), 0);
    m_paintRegion = {};
    m_clip = Bounds();
}

CascadeRect CascadeBitmap::Bounds() const
{
    return { 0, 0, m_dims.w, m_dims.h };
}

uint32_t* CascadeBitmap::GetPixels()
{
    MarkInk(Bounds());
    return m_pixels.data();
}

CascadeRect CascadeBitmap::InkTilesOf(const CascadeRect& area) const
{
    const CascadeRect inside = area.Intersect(Bounds());
    if (inside.IsEmpty())
        return {};
    const uint32_t left = uint32_t(inside.x) / kInkTile, top = uint32_t(inside.y) / kInkTile;
    return { int32_t(left), int32_t(top), uint32_t(inside.Right() - 1) / kInkTile + 1 - left,
        uint32_t(inside.Bottom() - 1) / kInkTile + 1 - top };
}

void CascadeBitmap::MarkInk(const CascadeRect& area)
{
    const CascadeRect tiles = InkTilesOf(area);
    for (uint32_t row = 0; row < tiles.h; ++row) {
        uint8_t* flag = &m_ink[size_t(uint32_t(tiles.y) + row) * m_inkColumns + uint32_t(tiles.x)];
        std::fill_n(flag, tiles.w, 1);
    }
}

CascadeRect CascadeBitmap::InkTile(uint32_t tileX, uint32_t tileY) const
{
    const CascadeRect tile(
        int32_t(tileX * kInkTile), int32_t(tileY * kInkTile), kInkTile, kInkTile);
    return tile.Intersect(Bounds());
}

bool CascadeBitmap::TileShows(uint32_t tileX, uint32_t tileY) const
{
    const CascadeRect tile = InkTile(tileX, tileY);
    for (uint32_t row = 0; row < tile.h; ++row) {
        const uint32_t* pixel = &m_pixels[size_t(uint32_t(tile.y) + row) * m_dims.w + tile.x];
        if (std::any_of(pixel, pixel + tile.w, [](uint32_t p) { return CascadeColor(p).Alpha(); }))
            return true;
    }
    return false;
}

void CascadeBitmap::ClearInk(const CascadeRect& area)
{
    const CascadeRect inside = area.Intersect(Bounds());
    const CascadeRect tiles = InkTilesOf(inside);
    for (uint32_t row = 0; row < tiles.h; ++row) {
        const uint32_t tileY = uint32_t(tiles.y) + row;
        for (uint32_t column = 0; column < tiles.w; ++column) {
            const uint32_t tileX = uint32_t(tiles.x) + column;
            uint8_t& flag = m_ink[size_t(tileY) * m_inkColumns + tileX];
            const CascadeRect tile = InkTile(tileX, tileY);
            // Only the tiles on the area's edge are looked at, and only while they show ink.
            if (flag != 0)
                flag = tile.Intersect(inside) != tile && TileShows(tileX, tileY);
        }
    }
}

CascadeRect CascadeBitmap::GetInkBounds(const CascadeRect& area) const
{
    const CascadeRect tiles = InkTilesOf(area);
    CascadeRect ink;
    for (uint32_t row = 0; row < tiles.h; ++row) {
        const uint32_t tileY = uint32_t(tiles.y) + row;
        for (uint32_t column = 0; column < tiles.w; ++column) {
            const uint32_t tileX = uint32_t(tiles.x) + column;
            if (m_ink[size_t(tileY) * m_inkColumns + tileX] != 0)
                ink = ink.Union(InkTile(tileX, tileY));
        }
    }
    return ink.Intersect(area);
}

bool CascadeBitmap::CreateFromFile(CascadeFile& file, uint32_t)
{
    std::string contents;
    if (!file.IsOpen() || !file.ReadAll(contents))
        return false;
    SDL_Surface* loaded = IMG_Load_RW(SDL_RWFromConstMem(contents.data(), int(contents.size())), 1);
    if (loaded == nullptr) {
        printError(
            "cascade: %s is not a picture: %s\n", file.GetName().GetCString(), IMG_GetError());
        return false;
    }
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA8888, 0);
    SDL_FreeSurface(loaded);
    if (rgba == nullptr)
        return false;
    Create({ uint32_t(rgba->w), uint32_t(rgba->h) });
    for (uint32_t y = 0; y < m_dims.h; ++y) {
        const auto* row = static_cast<const uint8_t*>(rgba->pixels) + size_t(y) * rgba->pitch;
        std::memcpy(&m_pixels[size_t(y) * m_dims.w], row, size_t(m_dims.w) * 4);
    }
    SDL_FreeSurface(rgba);
    MarkInk(Bounds());
    return true;
}

void CascadeBitmap::SetPaintRegion(const CascadeRect& region)
{
    m_paintRegion = region;
    m_clip = Bounds();
    if (!region.IsEmpty())
        m_clip = m_clip.Intersect(region);
}

void CascadeBitmap::SetClipRect(const CascadeRect& rect)
{
    m_clip = rect.Intersect(Bounds());
    if (!m_paintRegion.IsEmpty())
        m_clip = m_clip.Intersect(m_paintRegion);
}

void CascadeBitmap::FillRect(const CascadeRect& rect, CascadeColor color)
{
    const CascadeRect area = rect.Intersect(m_clip);
    for (uint32_t row = 0; row < area.h; ++row) {
        uint32_t* pixel = &m_pixels[size_t(area.y + row) * m_dims.w + area.x];
        std::fill(pixel, pixel + area.w, color.rgba);
    }
    if (color.Alpha() == 0)
        ClearInk(area);
    else
        MarkInk(area);
}

void CascadeBitmap::DrawLine(const CascadePoint& from, const CascadePoint& to, CascadeColor color)
{
    const int64_t left = std::min(from.x, to.x);
    const int64_t top = std::min(from.y, to.y);
    const CascadeRect box(int32_t(left), int32_t(top),
        uint32_t(std::abs(int64_t(to.x) - from.x) + 1),
        uint32_t(std::abs(int64_t(to.y) - from.y) + 1));
    if (box.Intersect(m_clip).IsEmpty())
        return;
    if (box.w == 1 || box.h == 1) {
        FillRect(box, color);
        return;
    }
    // Bresenham over the line; only the pixels inside the clip are set.
    int64_t x = from.x;
    int64_t y = from.y;
    const int64_t dx = std::abs(int64_t(to.x) - from.x);
    const int64_t dy = -std::abs(int64_t(to.y) - from.y);
    const int stepX = from.x < to.x ? 1 : -1;
    const int stepY = from.y < to.y ? 1 : -1;
    int64_t error = dx + dy;
    for (;;) {
        if (m_clip.PointInRect({ int32_t(x), int32_t(y) })) {
            m_pixels[size_t(y) * m_dims.w + size_t(x)] = color.rgba;
            // A transparent line leaves the tiles it crosses marked: they may still show.
            if (color.Alpha() != 0)
                MarkInk({ int32_t(x), int32_t(y), 1, 1 });
        }
        if (x == to.x && y == to.y)
            return;
        const int64_t twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x += stepX;
        }
        if (twice <= dx) {
            error += dx;
            y += stepY;
        }
    }
}

namespace {

// Room around a measured text for what rendering may add (kerning, overhangs).
constexpr int32_t kMeasureSlack = 4;

// Where text of extent lands against an anchor point by the placement flags.
CascadePoint placeText(const CascadeRect& anchor, const CascadeDims& extent, uint32_t placement)
{
    CascadePoint origin(anchor.x, anchor.y);
    if (placement & kTextCenterHorizontally)
        origin.x = int32_t(anchor.x + (int64_t(anchor.w) - int64_t(extent.w)) / 2);
    if (placement & kTextCenterVertically)
        origin.y = int32_t(anchor.y + (int64_t(anchor.h) - int64_t(extent.h)) / 2);
    return origin;
}

} // namespace

void CascadeBitmap::DrawTextAt(const CascadePoint& point, const CascadeString& text,
    const CascadeFont& font, CascadeColor color, uint32_t flags)
{
    // A point anchor is a rectangle of no size, so centring puts the text's middle on it.
    DrawTextInRect(font, { point.x, point.y, 0, 0 }, text, color, flags);
}

namespace {

// Blends color over the pixels of area by the coverage whose top-left corner is at origin.
void blendCoverage(uint32_t* pixels, uint32_t stride, const CascadeFontFace::Coverage& coverage,
    const CascadePoint& origin, const CascadeRect& area, CascadeColor color)
{
    for (uint32_t row = 0; row < area.h; ++row) {
        const uint32_t y = uint32_t(area.y + int32_t(row));
        for (uint32_t column = 0; column < area.w; ++column) {
            const uint32_t x = uint32_t(area.x + int32_t(column));
            const uint8_t cover
                = coverage.alpha[size_t(y - origin.y) * coverage.width + (x - origin.x)];
            if (cover == 0)
                continue;
            const uint32_t alpha = (uint32_t(color.Alpha()) * cover + 127) / 255;
            uint32_t& pixel = pixels[size_t(y) * stride + x];
            pixel = CascadePixels::BlendOver((color.rgba & 0xFFFFFF00) | alpha, pixel);
        }
    }
}

// The coverage grown by radius pixels each way: each pixel takes the strongest cover within
// the square around it.
CascadeFontFace::Coverage widen(const CascadeFontFace::Coverage& coverage, uint32_t radius)
{
    CascadeFontFace::Coverage wide;
    wide.width = coverage.width + 2 * radius;
    wide.height = coverage.height + 2 * radius;
    wide.alpha.assign(size_t(wide.width) * wide.height, 0);
    for (uint32_t y = 0; y < coverage.height; ++y)
        for (uint32_t x = 0; x < coverage.width; ++x) {
            const uint8_t cover = coverage.alpha[size_t(y) * coverage.width + x];
            if (cover == 0)
                continue;
            for (uint32_t dy = 0; dy <= 2 * radius; ++dy)
                for (uint32_t dx = 0; dx <= 2 * radius; ++dx) {
                    uint8_t& to = wide.alpha[size_t(y + dy) * wide.width + x + dx];
                    to = std::max(to, cover);
                }
        }
    return wide;
}

} // namespace

CascadeRect CascadeBitmap::TextArea(
    const CascadeRect& rect, const CascadePoint& origin, const CascadeDims& extent) const
{
    CascadeRect area = CascadeRect(origin.x, origin.y, extent.w, extent.h).Intersect(m_clip);
    // A point anchor bounds nothing; a real rectangle cuts the text to itself.
    return rect.IsEmpty() ? area : area.Intersect(rect);
}

void CascadeBitmap::DrawTextInRect(const CascadeFont& font, const CascadeRect& rect,
    const CascadeString& text, CascadeColor color, uint32_t placement)
{
    DrawOutlinedTextInRect(font, rect, text, color, color, 0, placement);
}

void CascadeBitmap::DrawOutlinedTextInRect(const CascadeFont& font, const CascadeRect& rect,
    const CascadeString& text, CascadeColor color, CascadeColor outlineColor, uint32_t outlineWidth,
    uint32_t placement)
{
    if (font.GetFace() == nullptr || text.IsEmpty())
        return;
    // Rendering costs far more than measuring: text wholly outside the clip (a repaint of a
    // small part, such as a turning spinner) is not rendered at all.
    const CascadeDims extent = font.GetFace()->Measure(text);
    const CascadePoint placed = placeText(rect, extent, placement);
    const int32_t margin = int32_t(outlineWidth) + kMeasureSlack;
    if (CascadeRect(placed.x - margin, placed.y - margin, extent.w + 2 * uint32_t(margin),
            extent.h + 2 * uint32_t(margin))
            .Intersect(m_clip)
            .IsEmpty())
        return;
    const auto coverage = font.GetFace()->Render(text);
    const CascadePoint origin = placeText(rect, { coverage.width, coverage.height }, placement);
    if (outlineWidth > 0) {
        const auto outline = widen(coverage, outlineWidth);
        const CascadePoint outlineOrigin(
            origin.x - int32_t(outlineWidth), origin.y - int32_t(outlineWidth));
        CascadeRect bound = rect;
        bound.InsetRect(-int32_t(outlineWidth), -int32_t(outlineWidth));
        const CascadeRect outlineArea = TextArea(
            rect.IsEmpty() ? rect : bound, outlineOrigin, { outline.width, outline.height });
        blendCoverage(m_pixels.data(), m_dims.w, outline, outlineOrigin, outlineArea, outlineColor);
        MarkInk(outlineArea);
    }
    const CascadeRect area = TextArea(rect, origin, { coverage.width, coverage.height });
    blendCoverage(m_pixels.data(), m_dims.w, coverage, origin, area, color);
    MarkInk(area);
}

void CascadeBitmap::DrawBitmap(const CascadeBitmap& source, const CascadePoint& point)
{
    const CascadeRect area
        = CascadeRect(point.x, point.y, source.m_dims.w, source.m_dims.h).Intersect(m_clip);
    for (uint32_t row = 0; row < area.h; ++row) {
        const uint32_t y = uint32_t(area.y) + row;
        const uint32_t* from
            = &source.m_pixels[size_t(y - point.y) * source.m_dims.w + (area.x - point.x)];
        uint32_t* to = &m_pixels[size_t(y) * m_dims.w + area.x];
        for (uint32_t column = 0; column < area.w; ++column)
            to[column] = CascadePixels::BlendOver(from[column], to[column]);
    }
    // Only where the source shows anything can this one show more than it did.
    CascadeRect sourceInk = source.GetInkBounds(source.Bounds());
    sourceInk.x += point.x;
    sourceInk.y += point.y;
    MarkInk(sourceInk.Intersect(area));
}

namespace {

// One channel of an RGBA pixel, by its shift in the 0xRRGGBBAA value.
double channelOf(uint32_t rgba, int shift)
{
    return double((rgba >> shift) & 0xFF);
}

} // namespace

CascadeBitmap CascadeBitmap::Scaled(const CascadeDims& dims) const
{
    if (dims == m_dims || IsEmpty())
        return *this;
    CascadeBitmap scaled(dims);
    if (dims.w == 0 || dims.h == 0)
        return scaled;
    // The source pixel under (x, y) of the result, with the centres of both grids aligned.
    const auto sourceAt = [](uint32_t at, uint32_t from, uint32_t to) {
        return std::clamp((at + 0.5) * from / to - 0.5, 0.0, double(from - 1));
    };
    for (uint32_t y = 0; y < dims.h; ++y) {
        const double sy = sourceAt(y, m_dims.h, dims.h);
        const uint32_t y0 = uint32_t(sy), y1 = std::min(y0 + 1, m_dims.h - 1);
        const double fy = sy - y0;
        for (uint32_t x = 0; x < dims.w; ++x) {
            const double sx = sourceAt(x, m_dims.w, dims.w);
            const uint32_t x0 = uint32_t(sx), x1 = std::min(x0 + 1, m_dims.w - 1);
            const double fx = sx - x0;
            const std::pair<uint32_t, double> taps[] = { { GetPixel(x0, y0).rgba,
                                                             (1 - fx) * (1 - fy) },
                { GetPixel(x1, y0).rgba, fx * (1 - fy) }, { GetPixel(x0, y1).rgba, (1 - fx) * fy },
                { GetPixel(x1, y1).rgba, fx * fy } };
            double alpha = 0, premultiplied[3] = {};
            for (const auto& [rgba, weight] : taps) {
                const double a = channelOf(rgba, 0) * weight;
                alpha += a;
                for (int c = 0; c < 3; ++c)
                    premultiplied[c] += channelOf(rgba, 24 - 8 * c) * a;
            }
            uint8_t rgb[3] = {};
            for (int c = 0; c < 3; ++c)
                rgb[c] = alpha > 0 ? uint8_t(std::lround(premultiplied[c] / alpha)) : 0;
            scaled.m_pixels[size_t(y) * dims.w + x]
                = CascadeColor(rgb[0], rgb[1], rgb[2], uint8_t(std::lround(alpha))).rgba;
        }
    }
    scaled.MarkInk(scaled.Bounds());
    return scaled;
}

bool CascadeBitmap::SavePng(const std::string& path) const
{
    SDL_Surface* surface
        = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(m_pixels.data()), int(m_dims.w),
            int(m_dims.h), 32, int(m_dims.w * 4), SDL_PIXELFORMAT_RGBA8888);
    if (surface == nullptr) {
        printError("cascade: cannot write %s: %s\n", path.c_str(), SDL_GetError());
        return false;
    }
    const bool saved = IMG_SavePNG(surface, path.c_str()) == 0;
    if (!saved)
        printError("cascade: cannot write %s: %s\n", path.c_str(), IMG_GetError());
    SDL_FreeSurface(surface);
    return saved;
}
