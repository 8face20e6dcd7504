#include "CascadePrintable.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(CascadePrintable, EscapesWhatCouldSteerATerminalAndKeepsTheRest)
{
    struct Case {
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        { "box.local:1", "box.local:1" },
        { "ünïcode ✓", "ünïcode ✓" },
        { "back\\slash", "back\\slash" },
        { "\x1b]0;owned\x07", "\\x1b]0;owned\\x07" },
        { "tab\tline\nend\r", "tab\\x09line\\x0aend\\x0d" },
        { std::string("nul\0in", 6), "nul\\x00in" },
        { "del\x7f", "del\\x7f" },
        // C1 controls (U+009B is a one-character CSI) and bytes that are not UTF-8.
        { "csi\xc2\x9b"
          "2J",
            "csi\\xc2\\x9b2J" },
        { "bad\xff\xfe", "bad\\xff\\xfe" },
        { "cut\xe2\x9c", "cut\\xe2\\x9c" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(CascadePrintable(c.text), c.shown) << c.shown;
}

} // namespace
