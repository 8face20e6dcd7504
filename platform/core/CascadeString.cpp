#include "CascadeString.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace {

std::string_view trimBlanks(std::string_view text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

int foldCase(unsigned char c, bool bCaseSensitive)
{
    return bCaseSensitive ? c : std::tolower(c);
}

} // namespace

int CascadeString::Compare(const CascadeString& other, bool bCaseSensitive,
    bool bIgnoreSurroundingBlanks, uint32_t maxChars) const
{
    std::string_view a = m_text;
    std::string_view b = other.m_text;
    if (bIgnoreSurroundingBlanks) {
        a = trimBlanks(a);
        b = trimBlanks(b);
    }
    a = a.substr(0, std::min<size_t>(a.size(), maxChars));
    b = b.substr(0, std::min<size_t>(b.size(), maxChars));
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const int diff = foldCase(a[i], bCaseSensitive) - foldCase(b[i], bCaseSensitive);
        if (diff != 0)
            return diff;
    }
    return (a.size() > b.size()) - (a.size() < b.size());
}
