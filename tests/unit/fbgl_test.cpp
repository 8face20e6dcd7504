#include "fbgl.h"
#include "rfb_stream.h"

#include <climits>
#include <gtest/gtest.h>

using rfbtest::Box;
using rfbtest::Picture;
using rfbtest::TestFramebuffer;

namespace {

constexpr int W = 8, H = 6;

// Every pixel numbered by its position, so a moved box shows where it came from.
Picture numbered()
{
    Picture pic(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            pic.at(x, y) = static_cast<Pixel>(y * 16 + x);
    return pic;
}

// What a copy of the box at (sx, sy) to (dx, dy) gives, computed pixel by pixel from a snapshot.
Picture copied(const Picture& before, Box src, int dx, int dy)
{
    Picture after = before;
    for (int y = 0; y < src.h; ++y)
        for (int x = 0; x < src.w; ++x)
            after.at(dx + x, dy + y) = before.at(src.x + x, src.y + y);
    return after;
}

TEST(FbglTest, PutCopiesPackedRowsAndLeavesThePitchPaddingAlone)
{
    TestFramebuffer fb(W, H, 32);
    const Picture pic = numbered();
    gl_putbox(fb.framebuffer(), 0, 0, W, H, pic.px.data());
    EXPECT_EQ(fb.picture(), pic);
    EXPECT_TRUE(fb.outsideUntouched());

    const Pixel box[] = { 1, 2, 3, 4, 5, 6 }; // 3 x 2, packed
    CopyDataToScreen(fb.framebuffer(), reinterpret_cast<const char*>(box), 4, 3, 3, 2);
    EXPECT_EQ(fb.at(4, 3), 1);
    EXPECT_EQ(fb.at(6, 3), 3);
    EXPECT_EQ(fb.at(4, 4), 4);
    EXPECT_EQ(fb.at(6, 4), 6);
    EXPECT_EQ(fb.at(7, 3), pic.at(7, 3));
}

TEST(FbglTest, FillStoresTheLow16BitsOfTheColourAtAnyWidth)
{
    // Widths around the fill's store sizes of 4 and 16 pixels, at an odd column.
    for (const int w : { 1, 3, 4, 5, 15, 16, 17, 35 }) {
        SCOPED_TRACE(w);
        TestFramebuffer fb(40, 3);
        gl_fillbox(fb.framebuffer(), 3, 1, w, 2, 0x5ABCD);
        Picture expected(40, 3);
        expected.fill({ 3, 1, w, 2 }, 0xABCD);
        EXPECT_EQ(fb.picture(), expected);
    }
}

TEST(FbglTest, EmptyBoxesChangeNothing)
{
    TestFramebuffer fb(W, H);
    fb.load(numbered());
    const Pixel pixels[W * H] = {};
    for (const Box b :
        { Box { 1, 1, 0, 3 }, Box { 1, 1, 3, 0 }, Box { 1, 1, -2, 3 }, Box { 1, 1, 3, -2 } }) {
        gl_putbox(fb.framebuffer(), b.x, b.y, b.w, b.h, pixels);
        gl_fillbox(fb.framebuffer(), b.x, b.y, b.w, b.h, 7);
        gl_copybox(fb.framebuffer(), b.x, b.y, b.w, b.h, 4, 2);
    }
    EXPECT_EQ(fb.picture(), numbered());
}

TEST(FbglTest, BoxesReachingOutsideAreClippedToTheFramebuffer)
{
    struct Case {
        const char* name;
        Box box;
        Box inside; // the part that must be drawn
    };
    const Case cases[] = {
        { "past the right edge", { 6, 1, 5, 2 }, { 6, 1, 2, 2 } },
        { "past the bottom edge", { 2, 4, 2, 9 }, { 2, 4, 2, 2 } },
        { "down to one column", { W - 1, 1, 4, 3 }, { W - 1, 1, 1, 3 } },
        { "left of and above the origin", { -2, -3, 4, 5 }, { 0, 0, 2, 2 } },
        { "all around", { -1, -1, W + 2, H + 2 }, { 0, 0, W, H } },
        { "entirely to the right", { W, 0, 3, 3 }, { 0, 0, 0, 0 } },
        { "entirely below", { 0, H, 3, 3 }, { 0, 0, 0, 0 } },
        { "overflowing int", { INT_MAX - 1, INT_MAX - 1, INT_MAX, INT_MAX }, { 0, 0, 0, 0 } },
        { "from INT_MIN", { INT_MIN, INT_MIN, INT_MAX, INT_MAX }, { 0, 0, 0, 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picture expected(W, H);
        expected.fill(c.inside, 9);
        {
            TestFramebuffer fb(W, H);
            gl_fillbox(fb.framebuffer(), c.box.x, c.box.y, c.box.w, c.box.h, 9);
            EXPECT_EQ(fb.picture(), expected);
            EXPECT_TRUE(fb.outsideUntouched());
        }
        // A put of a source that exists only for sane sizes.
        if (c.box.w > 64 || c.box.h > 64)
            continue;
        Picture source(c.box.w, c.box.h, 9);
        TestFramebuffer fb(W, H);
        gl_putbox(fb.framebuffer(), c.box.x, c.box.y, c.box.w, c.box.h, source.px.data());
        EXPECT_EQ(fb.picture(), expected);
        EXPECT_TRUE(fb.outsideUntouched());
    }
}

TEST(FbglTest, PutOfAClippedBoxTakesTheMatchingSourcePixels)
{
    TestFramebuffer fb(W, H);
    const Pixel source[] = { 1, 2, 3, 4, 5, 6, 7, 8, 9 }; // 3 x 3, packed
    gl_putbox(fb.framebuffer(), -1, H - 2, 3, 3, source);
    Picture expected(W, H);
    expected.at(0, H - 2) = 2;
    expected.at(1, H - 2) = 3;
    expected.at(0, H - 1) = 5;
    expected.at(1, H - 1) = 6;
    EXPECT_EQ(fb.picture(), expected);
    EXPECT_TRUE(fb.outsideUntouched());
}

TEST(FbglTest, CopyMovesOverlappingBoxesAndKeepsOnlyWhatLiesInside)
{
    struct Case {
        const char* name;
        Box src;
        int dx, dy;
        Box copiedSrc; // the part of the source that is copied
        int cdx, cdy; // where it goes
    };
    const Case cases[] = {
        { "one row down", { 1, 1, 6, 4 }, 1, 2, { 1, 1, 6, 4 }, 1, 2 },
        { "one row up", { 1, 2, 6, 4 }, 1, 1, { 1, 2, 6, 4 }, 1, 1 },
        { "sideways right", { 0, 1, 6, 3 }, 2, 1, { 0, 1, 6, 3 }, 2, 1 },
        { "sideways left", { 2, 1, 6, 3 }, 0, 1, { 2, 1, 6, 3 }, 0, 1 },
        { "diagonal down left", { 2, 0, 6, 5 }, 1, 1, { 2, 0, 6, 5 }, 1, 1 },
        { "onto itself", { 0, 0, W, H }, 0, 0, { 0, 0, W, H }, 0, 0 },
        { "source past the right edge", { 6, 0, 4, 2 }, 0, 3, { 6, 0, 2, 2 }, 0, 3 },
        { "source past the bottom edge", { 0, 4, 3, 5 }, 4, 0, { 0, 4, 3, 2 }, 4, 0 },
        { "source left of the origin", { -2, 0, 4, 2 }, 4, 4, { 0, 0, 2, 2 }, 6, 4 },
        { "destination past the corner", { 0, 0, 4, 4 }, 6, 4, { 0, 0, 2, 2 }, 6, 4 },
        { "source far outside", { 60000, 60000, 4, 4 }, 0, 0, { 0, 0, 0, 0 }, 0, 0 },
        { "huge offsets", { INT_MIN, 0, INT_MAX, 4 }, INT_MAX, 0, { 0, 0, 0, 0 }, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestFramebuffer fb(W, H);
        fb.load(numbered());
        gl_copybox(fb.framebuffer(), c.src.x, c.src.y, c.src.w, c.src.h, c.dx, c.dy);
        EXPECT_EQ(fb.picture(), copied(numbered(), c.copiedSrc, c.cdx, c.cdy));
        EXPECT_TRUE(fb.outsideUntouched());
    }
}

TEST(FbglTest, WithoutAVideoBufferEveryPrimitiveReportsAndDrawsNothing)
{
    const Framebuffer none { nullptr, 16, 8, 8 };
    const Pixel pixel = 1;
    testing::internal::CaptureStdout();
    gl_putbox(none, 0, 0, 1, 1, &pixel);
    gl_fillbox(none, 0, 0, 1, 1, 1);
    gl_copybox(none, 0, 0, 1, 1, 1, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
        "ERROR: gl_putbox called while VRAM buffer pointer is NULL"
        "ERROR: gl_fillbox called while VRAM buffer pointer is NULL"
        "ERROR: gl_copybox called while VRAM buffer pointer is NULL");
}

TEST(FbglTest, PaletteChangesAreReportedAndIgnored)
{
    TestFramebuffer fb(W, H);
    testing::internal::CaptureStdout();
    gl_setpalettecolor(0, 65535, 0, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "palette not implemented");
    EXPECT_EQ(fb.picture(), Picture(W, H));
}

} // namespace
