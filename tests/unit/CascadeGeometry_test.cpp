/*
 * Pins down the rectangle arithmetic that clipping and layout rest on. A rectangle covers the
 * pixels from x up to but not including x + w, and likewise downwards, and an empty one covers
 * none.
 */
#include "CascadeGeometry.h"

#include <gtest/gtest.h>

namespace {

TEST(CascadeRect, InsetShrinksBothSidesAndStopsAtZero)
{
    CascadeRect key(224, 112, 84, 28);
    key.InsetRect(8, 0);
    EXPECT_EQ(key, CascadeRect(232, 112, 68, 28));

    CascadeRect bevel(10, 10, 28, 28);
    bevel.InsetRect(1, 1);
    EXPECT_EQ(bevel, CascadeRect(11, 11, 26, 26));

    // Taking 16 from a width of 10 would wrap round in an unsigned number; the size stops at 0
    // instead.
    CascadeRect narrow(0, 0, 10, 4);
    narrow.InsetRect(8, 3);
    EXPECT_EQ(narrow.w, 0u);
    EXPECT_EQ(narrow.h, 0u);

    CascadeRect grown(5, 5, 10, 10);
    grown.InsetRect(-2, -1);
    EXPECT_EQ(grown, CascadeRect(3, 4, 14, 12));
}

TEST(CascadeRect, PointInRectCoversExactlyItsPixels)
{
    // Covers x -5 to -3 and y 10 to 11, so -2 and 12 are the first coordinates outside.
    const CascadeRect rect(-5, 10, 3, 2);
    EXPECT_TRUE(rect.PointInRect({ -5, 10 }));
    EXPECT_TRUE(rect.PointInRect({ -3, 11 }));
    EXPECT_FALSE(rect.PointInRect({ -2, 11 }));
    EXPECT_FALSE(rect.PointInRect({ -3, 12 }));
    EXPECT_FALSE(rect.PointInRect({ -6, 10 }));
    EXPECT_FALSE(CascadeRect(0, 0, 0, 5).PointInRect({ 0, 0 }));
}

TEST(CascadeRect, IntersectAndUnion)
{
    const CascadeRect a(0, 0, 10, 10);
    EXPECT_EQ(a.Intersect({ 5, -5, 10, 10 }), CascadeRect(5, 0, 5, 5));
    EXPECT_TRUE(a.Intersect({ 10, 0, 5, 5 }).IsEmpty());
    EXPECT_EQ(a.Union({ 20, 20, 1, 1 }), CascadeRect(0, 0, 21, 21));
    // An empty rectangle adds nothing to a union, so a bounding box can be grown from a default
    // one.
    EXPECT_EQ(a.Union({}), a);
    EXPECT_EQ(CascadeRect().Union(a), a);
    // Far corners do not overflow.
    const CascadeRect far(INT32_MAX - 1, 0, UINT32_MAX, 1);
    // The right edge is 2147483646 + 4294967295 = 6442450941, which needs more than 32 bits.
    EXPECT_EQ(far.Intersect(far).w, UINT32_MAX);
}

} // namespace
