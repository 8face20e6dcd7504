// An RGBA picture in memory (each pixel a CascadeColor, rows top to bottom) with a clip
// rectangle that bounds every drawing operation. The framework's graphics plane is one; windows
// receive it in OnPaint with the clip set to the region being repainted. Framework thread only.
#pragma once

#include "CascadeColor.h"
#include "CascadeFont.h"
#include "CascadeGeometry.h"
#include "CascadeString.h"

#include <cstdint>
#include <string>
#include <vector>

class CascadeFile;

// Text placement for DrawTextAt and DrawTextInRect, combined by OR. 0 puts the text's top-left
// corner at the point (or the rectangle's top-left corner).
enum CascadeTextPlacement : uint32_t {
    kTextTopLeft = 0,
    kTextCenterVertically = 1, // 1 alone: left-aligned, vertically centred
    kTextCenterHorizontally = 2, // 3: centred in both directions
};

class CascadeBitmap {
public:
    CascadeBitmap() = default;
    // A transparent bitmap of that size.
    explicit CascadeBitmap(const CascadeDims& dims);

    // Replaces the picture by a transparent one of that size; the clip becomes the whole.
    void Create(const CascadeDims& dims);
    // Loads a PNG (or another format SDL2_image reads) from an opened file. The memory type
    // names the box's memory banks and has no effect here. False, leaving the bitmap as it
    // was, when the file is not open or not a picture.
    bool CreateFromFile(CascadeFile& file, uint32_t memoryType);

    CascadeDims GetDims() const { return m_dims; }
    bool IsEmpty() const { return m_pixels.empty(); }

    // Later drawing touches only pixels inside rect, which is cut to the bitmap and to the
    // region the framework is repainting, if any.
    void SetClipRect(const CascadeRect& rect);
    CascadeRect GetClipRect() const { return m_clip; }

    // Replaces the pixels of rect (alpha included, so alpha 0 makes a transparent hole).
    void FillRect(const CascadeRect& rect, CascadeColor color);
    // Replaces the pixels of a one-pixel line, both end points included.
    void DrawLine(const CascadePoint& from, const CascadePoint& to, CascadeColor color);
    // Draws text over what is there (alpha-blended), placed against point by flags
    // (CascadeTextPlacement: with kTextCenterHorizontally the point is the text's horizontal
    // centre, with kTextCenterVertically its vertical centre).
    void DrawTextAt(const CascadePoint& point, const CascadeString& text, const CascadeFont& font,
        CascadeColor color, uint32_t flags);
    // Draws text inside rect, placed by placement (CascadeTextPlacement), cut to rect.
    void DrawTextInRect(const CascadeFont& font, const CascadeRect& rect, const CascadeString& text,
        CascadeColor color, uint32_t placement);
    // The same over an outline: the text's shape grown by outlineWidth pixels on every side,
    // drawn first in outlineColor (cut to rect grown as much), so that the text reads over any
    // background.
    void DrawOutlinedTextInRect(const CascadeFont& font, const CascadeRect& rect,
        const CascadeString& text, CascadeColor color, CascadeColor outlineColor,
        uint32_t outlineWidth, uint32_t placement);
    // Draws another bitmap with its top-left corner at point, alpha-blended over this one.
    void DrawBitmap(const CascadeBitmap& source, const CascadePoint& point);
    // The picture resampled to dims (bilinear, over premultiplied alpha, so that transparent
    // pixels lend no colour to the edges); the same picture when dims is its size.
    CascadeBitmap Scaled(const CascadeDims& dims) const;

    // Pixel access for backends and tests; (x, y) must lie inside. Writing through GetPixels
    // counts as drawing on the whole bitmap (see GetInkBounds).
    CascadeColor GetPixel(uint32_t x, uint32_t y) const
    {
        return m_pixels[size_t(y) * m_dims.w + x];
    }
    const uint32_t* GetPixels() const { return m_pixels.data(); }
    uint32_t* GetPixels();

    // Where anything may show inside area: the bounding box, cut to area, of the tiles that
    // were drawn on since they were last wholly transparent; empty when all of area is. Kept by
    // the drawing operations as they go (no scan of the picture), for backends that leave the
    // transparent parts of the graphics plane out of their composition.
    CascadeRect GetInkBounds(const CascadeRect& area) const;

    // Writes the picture as a PNG; false (with errno or the library's message on stderr) when
    // the file cannot be written.
    bool SavePng(const std::string& path) const;

    // The framework bounds painting to the repainted region with this; an empty rect lifts it.
    void SetPaintRegion(const CascadeRect& region);

private:
    // The ink is kept for square tiles of this many pixels a side.
    static constexpr uint32_t kInkTile = 32;

    CascadeRect Bounds() const;
    // The tiles that area touches, as a rectangle of tile indices.
    CascadeRect InkTilesOf(const CascadeRect& area) const;
    // Something was drawn in area (cut to the bitmap).
    void MarkInk(const CascadeRect& area);
    // area (cut to the bitmap) was made transparent: tiles inside it are clean, and those it
    // covers only in part are clean when no pixel of theirs shows any more.
    void ClearInk(const CascadeRect& area);
    // A tile's pixels, cut to the bitmap.
    CascadeRect InkTile(uint32_t tileX, uint32_t tileY) const;
    bool TileShows(uint32_t tileX, uint32_t tileY) const;
    // Where text of extent placed at origin may be drawn: inside the clip and rect (a rect of
    // no size bounds nothing).
    CascadeRect TextArea(
        const CascadeRect& rect, const CascadePoint& origin, const CascadeDims& extent) const;

    CascadeDims m_dims;
    std::vector<uint32_t> m_pixels;
    std::vector<uint8_t> m_ink; // one flag a tile, rows of tiles top to bottom
    uint32_t m_inkColumns = 0; // tiles a row
    CascadeRect m_clip;
    CascadeRect m_paintRegion;
};
