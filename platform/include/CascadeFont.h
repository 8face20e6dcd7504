// A font: a face name, a weight and a size in points (1 point = 1 pixel on this screen).
// Face names are fontconfig families; "system" and "univercb" are aliases that the project's
// font configuration maps to DejaVu Sans (regular and bold). Works before any backend opens,
// so windows can build fonts during static construction. Framework thread only.
#pragma once

#include "CascadeGeometry.h"
#include "CascadeString.h"

#include <cstdint>
#include <memory>

enum CascadeFontWeight : uint32_t {
    kNormal = 400,
    kBold = 700,
};

struct CascadeFontFace;

class CascadeFont {
public:
    struct Attributes {
        CascadeString face = "system";
        CascadeFontWeight weight = kNormal;
        uint32_t points = 20;

        Attributes() = default;
        Attributes(const CascadeString& faceName, CascadeFontWeight fontWeight, uint32_t size)
            : face(faceName)
            , weight(fontWeight)
            , points(size)
        {
        }
    };

    // The default attributes: "system", kNormal, 20 points.
    CascadeFont();
    explicit CascadeFont(const Attributes& attributes);
    ~CascadeFont();
    CascadeFont(const CascadeFont&);
    CascadeFont& operator=(const CascadeFont&);

    // Selects the face; false (keeping the previous face) when no font file matches or the
    // file cannot be opened. A size of 0 is taken as 1.
    bool SetAttributes(const Attributes& attributes);
    const Attributes& GetAttributes() const { return m_attributes; }

    // Width of the text's advance and the font's line height, in pixels.
    CascadeDims GetTextExtent(const CascadeString& text) const;

    // The opened face (null only when no font at all could be opened); for CascadeBitmap.
    const std::shared_ptr<CascadeFontFace>& GetFace() const { return m_pFace; }

private:
    Attributes m_attributes;
    std::shared_ptr<CascadeFontFace> m_pFace;
};
