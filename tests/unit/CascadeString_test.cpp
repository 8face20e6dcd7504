#include "CascadeString.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <ostream>

namespace {

int sign(int value)
{
    return (value > 0) - (value < 0);
}

struct CompareCase {
    const char* left;
    const char* right;
    bool bCaseSensitive;
    bool bIgnoreBlanks;
    uint32_t maxChars;
    int expectedSign;
};

// A readable, stable name for the case in test lists.
void PrintTo(const CompareCase& c, std::ostream* os)
{
    *os << (*c.left ? c.left : "(empty)") << " vs " << (*c.right ? c.right : "(empty)")
        << (c.bCaseSensitive ? "" : ", any case") << (c.bIgnoreBlanks ? ", blanks ignored" : "");
    if (c.maxChars != UINT32_MAX)
        *os << ", at most " << c.maxChars;
}

class CascadeStringCompare : public testing::TestWithParam<CompareCase> { };

TEST_P(CascadeStringCompare, OrdersAsAskedFor)
{
    const CompareCase& c = GetParam();
    EXPECT_EQ(
        sign(CascadeString(c.left).Compare(c.right, c.bCaseSensitive, c.bIgnoreBlanks, c.maxChars)),
        c.expectedSign)
        << '"' << c.left << "\" vs \"" << c.right << '"';
}

// The keyboard's "Done" check compares with (true, false, UINT32_MAX): exact, whole texts.
INSTANTIATE_TEST_SUITE_P(Cases, CascadeStringCompare,
    testing::Values(CompareCase { "Done", "Done", true, false, UINT32_MAX, 0 },
        CompareCase { "done", "Done", true, false, UINT32_MAX, 1 },
        CompareCase { "Don", "Done", true, false, UINT32_MAX, -1 },
        CompareCase { "Done ", "Done", true, false, UINT32_MAX, 1 },
        CompareCase { "D", "Done", true, false, UINT32_MAX, -1 },
        CompareCase { "", "Done", true, false, UINT32_MAX, -1 },
        CompareCase { "", "", true, false, UINT32_MAX, 0 },
        CompareCase { "done", "DONE", false, false, UINT32_MAX, 0 },
        CompareCase { "  Done ", "Done", true, true, UINT32_MAX, 0 },
        CompareCase { "Doney", "Done", true, false, 4, 0 },
        CompareCase { "a", "b", true, false, 0, 0 },
        CompareCase { "\xC3\xA9", "e", true, false, UINT32_MAX, 1 }));

} // namespace
