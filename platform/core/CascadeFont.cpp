#include "CascadeFont.h"

#include "CascadeFontFace.h"

CascadeFont::CascadeFont()
    : CascadeFont(Attributes {})
{
}

CascadeFont::CascadeFont(const Attributes& attributes)
{
    SetAttributes(attributes);
}

CascadeFont::~CascadeFont() = default;
CascadeFont::CascadeFont(const CascadeFont&) = default;
CascadeFont& CascadeFont::operator=(const CascadeFont&) = default;

bool CascadeFont::SetAttributes(const Attributes& attributes)
{
    auto face = CascadeOpenFontFace(attributes);
    if (face == nullptr)
        return false;
    m_attributes = attributes;
    m_pFace = std::move(face);
    return true;
}

CascadeDims CascadeFont::GetTextExtent(const CascadeString& text) const
{
    if (m_pFace == nullptr)
        return {};
    return m_pFace->Measure(text);
}
