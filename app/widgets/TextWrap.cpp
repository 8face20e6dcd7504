#include "TextWrap.h"

#include <sstream>

namespace {

// Cuts word into pieces no wider than width, between characters.
std::vector<std::string> cutToWidth(
    const std::string& word, const CascadeFont& font, uint32_t width)
{
    std::vector<std::string> pieces;
    std::string piece;
    for (size_t i = 0; i < word.size();) {
        size_t next = i + 1;
        while (next < word.size() && (uint8_t(word[next]) & 0xC0) == 0x80)
            ++next;
        const std::string longer = piece + word.substr(i, next - i);
        if (!piece.empty() && font.GetTextExtent(longer).w > width) {
            pieces.push_back(piece);
            piece = word.substr(i, next - i);
        } else {
            piece = longer;
        }
        i = next;
    }
    if (!piece.empty())
        pieces.push_back(piece);
    return pieces;
}

} // namespace

std::vector<std::string> wrapToWidth(
    const std::string& text, const CascadeFont& font, uint32_t width)
{
    std::vector<std::string> lines;
    std::istringstream words(text);
    std::string line;
    std::string word;
    while (words >> word) {
        for (const std::string& piece : cutToWidth(word, font, width)) {
            const std::string longer = line.empty() ? piece : line + " " + piece;
            if (!line.empty() && font.GetTextExtent(longer).w > width) {
                lines.push_back(line);
                line = piece;
            } else {
                line = longer;
            }
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}
