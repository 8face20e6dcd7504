#include "CascadePrintable.h"

#include <cstdio>
#include <glib.h>

namespace {

bool isControl(gunichar c)
{
    return c < 0x20 || (c >= 0x7f && c < 0xa0);
}

void appendEscaped(std::string& out, std::string_view bytes)
{
    for (const char byte : bytes) {
        char escape[5];
        std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned char>(byte));
        out += escape;
    }
}

} // namespace

std::string CascadePrintable(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const gunichar c = g_utf8_get_char_validated(text.data(), static_cast<gssize>(text.size()));
        // An invalid or cut-off sequence is escaped one byte at a time.
        const size_t length = c >= 0xfffffffe
            ? 1
            : static_cast<size_t>(g_utf8_next_char(text.data()) - text.data());
        if (c >= 0xfffffffe || isControl(c))
            appendEscaped(out, text.substr(0, length));
        else
            out.append(text.substr(0, length));
        text.remove_prefix(length);
    }
    return out;
}
