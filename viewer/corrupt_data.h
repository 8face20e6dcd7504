// The one diagnostic of a decoder whose compressed data cannot be decoded: "corrupt ENCODING data:
// WHAT" on standard error, with the program's name. Communication thread only.
#pragma once

// Reports it; always false, so that a decoder can return it.
bool corruptData(const char* encoding, const char* what);
