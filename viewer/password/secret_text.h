// Wiping a std::string that held a secret.
#pragma once

#include <cstring>
#include <string>

// Zeroes the whole of text's buffer, beyond its present length too (a longer text may have been
// there), in a way the compiler cannot drop; then empties it. The buffer itself is kept.
inline void wipeSecretText(std::string& text)
{
    explicit_bzero(text.data(), text.capacity());
    text.clear();
}
