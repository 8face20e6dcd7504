// The framework's text value: a byte string (UTF-8 or plain ASCII), copied by value.
#pragma once

#include <cstdint>
#include <string>

class CascadeString {
public:
    CascadeString() = default;
    CascadeString(const char* psz)
        : m_text(psz ? psz : "")
    {
    }
    CascadeString(const char* pch, uint32_t length)
        : m_text(pch, length)
    {
    }
    CascadeString(std::string text)
        : m_text(std::move(text))
    {
    }

    CascadeString& operator=(const char* psz)
    {
        m_text = psz ? psz : "";
        return *this;
    }

    const char* GetCString() const { return m_text.c_str(); }
    uint32_t GetLength() const { return static_cast<uint32_t>(m_text.size()); }
    bool IsEmpty() const { return m_text.empty(); }
    const std::string& str() const { return m_text; }
    char operator[](uint32_t i) const { return m_text[i]; }

    // Three-way comparison of at most maxChars characters (UINT32_MAX for the whole texts):
    // 0 when equal, negative when this text sorts first. bCaseSensitive false folds ASCII
    // letters; bIgnoreSurroundingBlanks true skips leading and trailing blanks of both texts.
    int Compare(const CascadeString& other, bool bCaseSensitive, bool bIgnoreSurroundingBlanks,
        uint32_t maxChars) const;

    bool operator==(const CascadeString& other) const = default;

private:
    std::string m_text;
};
