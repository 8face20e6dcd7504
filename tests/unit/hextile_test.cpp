#include "hextile.h"
#include "rfb_stream.h"
#include "test_engine.h"

#include <gtest/gtest.h>

using rfbtest::Picture;
using rfbtest::RfbStream;
using rfbtest::StreamFeeder;
using rfbtest::TestFramebuffer;
using rfbtest::UpdateBuilder;

namespace {

constexpr Pixel A = 0x1111, B = 0x2222, C = 0x3333, D = 0x4444;

// Sub-encoding bits.
constexpr uint8_t raw = rfbHextileRaw, bgSpec = rfbHextileBackgroundSpecified,
                  fgSpec = rfbHextileForegroundSpecified, anySub = rfbHextileAnySubrects,
                  coloured = rfbHextileSubrectsColoured;

struct Result {
    bool ok;
    size_t consumed;
};

class HextileTest : public testing::Test {
protected:
    // Decodes one Hextile rectangle from the stream.
    Result decode(const RfbStream& stream, int x, int y, int w, int h)
    {
        StreamFeeder feeder(engine.s(), stream);
        const bool ok = HandleHextileEncoding16(
            engine->stream, engine->global_framebuffer, engine->buffer, x, y, w, h);
        return { ok, ok ? feeder.consumed() : 0 };
    }

    TestEngine engine;
};

TEST_F(HextileTest, TilesRunRowByRowAndShrinkAtTheEdges)
{
    // 17 x 17: tiles of 16 x 16, 1 x 16, 16 x 1 and 1 x 1, each a solid background.
    TestFramebuffer fb(engine.s(), 20, 18);
    RfbStream s;
    s.u8(bgSpec).pixel(A); // 16 x 16 at (1, 1)
    s.u8(bgSpec).pixel(B); // 1 x 16 at (17, 1)
    s.u8(bgSpec).pixel(C); // 16 x 1 at (1, 17)
    s.u8(bgSpec).pixel(D); // 1 x 1 at (17, 17)
    const Result r = decode(s, 1, 1, 17, 17);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.consumed, s.size());
    Picture expected(20, 18);
    expected.fill({ 1, 1, 16, 16 }, A);
    expected.fill({ 17, 1, 1, 16 }, B);
    expected.fill({ 1, 17, 16, 1 }, C);
    expected.at(17, 17) = D;
    EXPECT_EQ(fb.picture(), expected);
    EXPECT_TRUE(fb.outsideUntouched());
}

TEST_F(HextileTest, BackgroundAndForegroundCarryOverBetweenTiles)
{
    // An 80 x 1 rectangle: five tiles of 16 x 1 side by side.
    TestFramebuffer fb(engine.s(), 80, 1);
    RfbStream s;
    s.u8(bgSpec).pixel(A); // tile 0: background A
    s.u8(raw); // tile 1: raw, backgrounds unchanged
    for (int x = 0; x < 16; ++x)
        s.pixel(x % 2 ? B : D);
    s.u8(0); // tile 2: the background in force before the raw tile
    s.u8(anySub | coloured).u8(1); // tile 3: background A, one coloured sub-rectangle
    s.pixel(C).u8(0x00).u8(0x00); //   C at (0, 0), 1 x 1: C becomes the foreground
    s.u8(anySub).u8(1); // tile 4: one sub-rectangle in the foreground
    s.u8(0x10).u8(0x00); //   at (1, 0), 1 x 1
    const Result r = decode(s, 0, 0, 80, 1);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.consumed, s.size());
    Picture expected(80, 1, A);
    for (int x = 0; x < 16; ++x)
        expected.at(16 + x, 0) = x % 2 ? B : D;
    expected.at(48, 0) = C;
    expected.at(65, 0) = C;
    EXPECT_EQ(fb.picture(), expected);
}

TEST_F(HextileTest, SubrectsPaintInOrderOverTheBackground)
{
    TestFramebuffer fb(engine.s(), 16, 16);
    RfbStream s;
    s.u8(bgSpec | fgSpec | anySub).pixel(A).pixel(B); // background A, foreground B
    s.u8(2); // two sub-rectangles
    s.u8(0x00).u8(0xFF); // (0, 0), 16 x 16: the whole tile
    s.u8(0x21).u8(0x10); // (2, 1), 2 x 1
    EXPECT_TRUE(decode(s, 0, 0, 16, 16).ok);
    EXPECT_EQ(fb.picture(), Picture(16, 16, B));

    RfbStream t;
    t.u8(anySub | coloured).u8(2); // a new rectangle: no background carried over
    t.pixel(C).u8(0x00).u8(0x31); // C at (0, 0), 4 x 2
    t.pixel(D).u8(0x11).u8(0x00); // D at (1, 1), 1 x 1, over the C
    EXPECT_TRUE(decode(t, 0, 0, 4, 2).ok);
    EXPECT_EQ(fb.at(0, 0), C);
    EXPECT_EQ(fb.at(1, 1), D);
    EXPECT_EQ(fb.at(3, 1), C);
    EXPECT_EQ(fb.at(4, 0), B);
}

TEST_F(HextileTest, CountZeroAndRawWithOtherBitsReadNoMore)
{
    // A 17 x 1 rectangle: a 16 x 1 tile, then a 1 x 1 tile.
    TestFramebuffer fb(engine.s(), 17, 1);
    RfbStream s;
    s.u8(bgSpec | anySub).pixel(A).u8(0); // count 0: nothing follows
    s.u8(raw | bgSpec | fgSpec | anySub | coloured).pixel(B); // the raw pixel only
    const Result r = decode(s, 0, 0, 17, 1);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.consumed, s.size());
    Picture expected(17, 1, A);
    expected.at(16, 0) = B;
    EXPECT_EQ(fb.picture(), expected);
}

TEST_F(HextileTest, EmptyRectangleReadsNothing)
{
    TestFramebuffer fb(engine.s(), 4, 4);
    const Result r = decode(RfbStream().u8(bgSpec).pixel(A), 0, 0, 0, 4);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.consumed, 0u);
    EXPECT_EQ(fb.picture(), Picture(4, 4));
}

TEST_F(HextileTest, DataCutShortFails)
{
    const RfbStream full = RfbStream()
                               .u8(bgSpec | fgSpec | anySub | coloured)
                               .pixel(A)
                               .pixel(B)
                               .u8(1)
                               .pixel(C)
                               .u8(0)
                               .u8(0);
    for (size_t n = 0; n < full.size(); ++n) {
        SCOPED_TRACE(n);
        TestFramebuffer fb(engine.s(), 4, 4);
        RfbStream cut;
        cut.bytes.assign(full.bytes.begin(), full.bytes.begin() + n);
        EXPECT_FALSE(decode(cut, 0, 0, 4, 4).ok);
    }
}

TEST_F(HextileTest, SubrectsPastANarrowEdgeTileStayInsideTheFramebuffer)
{
    // A 20 x 20 rectangle at the framebuffer's corner: its last tiles are 4 wide and 4 high,
    // and each of them names a 16 x 16 sub-rectangle.
    TestFramebuffer fb(engine.s(), 21, 21);
    RfbStream s;
    for (int tile = 0; tile < 4; ++tile)
        s.u8(bgSpec | fgSpec | anySub).pixel(A).pixel(B).u8(1).u8(0x00).u8(0xFF);
    EXPECT_TRUE(decode(s, 1, 1, 20, 20).ok);
    Picture expected(21, 21);
    expected.fill({ 1, 1, 20, 20 }, B);
    EXPECT_EQ(fb.picture(), expected);
    EXPECT_TRUE(fb.outsideUntouched());
}

TEST_F(HextileTest, EncodedPictureDecodesToItselfAtAnOffset)
{
    Picture pic(50, 40, A);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x)
            if (x % 5 == y % 3)
                pic.at(x, y) = static_cast<Pixel>(x * 40 + y);
    pic.fill({ 3, 20, 30, 5 }, B);
    pic.fill({ 5, 22, 4, 1 }, C);
    UpdateBuilder update;
    update.hextile(pic, { 0, 0, 50, 40 });
    TestFramebuffer fb(engine.s(), 50, 40, 64);
    StreamFeeder feeder(engine.s(), update.message());
    EXPECT_TRUE(HandleRFBServerMessage(engine.s()));
    EXPECT_EQ(fb.picture(), pic);
}

} // namespace
