// Text broken into lines that fit a width in a font, for the panels that show sentences: the
// notices and the entry dialogs. Framework thread only, as the fonts are.
#pragma once

#include "Cascade.h"

#include <cstdint>
#include <string>
#include <vector>

// The words of text (split at blanks) in lines no wider than width; a word wider than that is
// cut between characters (never inside one of UTF-8), so that a long host name or path stays
// on the screen.
std::vector<std::string> wrapToWidth(
    const std::string& text, const CascadeFont& font, uint32_t width);
