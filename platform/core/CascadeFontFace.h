// An opened font file at one size, shared by every CascadeFont that uses it, and the face
// lookup through fontconfig. Framework thread only.
#pragma once

#include "CascadeFont.h"

#include <memory>
#include <string>
#include <vector>

struct _TTF_Font;

struct CascadeFontFace {
    _TTF_Font* pFont = nullptr;
    std::string path;
    uint32_t points = 0;

    ~CascadeFontFace();

    // Coverage (0 to 255) of text drawn at the origin of a width x height box, rows top to bottom.
    struct Coverage {
        uint32_t width = 0;
        uint32_t height = 0;
        std::vector<uint8_t> alpha;
    };
    Coverage Render(const CascadeString& text) const;
    CascadeDims Measure(const CascadeString& text) const;
};

// The face for the attributes, opened once per file and size; null when nothing can be opened.
std::shared_ptr<CascadeFontFace> CascadeOpenFontFace(const CascadeFont::Attributes& attributes);

// The font file fontconfig picks for a face name and weight, with the project's aliases
// ("system", "univercb") loaded; empty when fontconfig has no font at all.
std::string CascadeFindFontFile(const std::string& face, CascadeFontWeight weight);
