// Cursor shapes as the server sends them: pixels in the client format, then a bit mask with
// each row starting on a byte; the rectangle's position is the hot spot.
#include "cursor.h"
#include "rfb_stream.h"
#include "rfbproto.h"
#include "test_engine.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using rfbtest::Picture;
using rfbtest::RfbStream;
using rfbtest::StreamFeeder;
using rfbtest::TestFramebuffer;
using rfbtest::UpdateBuilder;

namespace {

constexpr Pixel A = 0x1111, B = 0x2222;

// What the delegate was given, as a picture with 0 where the mask hides a pixel.
struct Seen {
    int width, height, hotX, hotY;
    std::vector<Pixel> shown;
    bool operator==(const Seen&) const = default;
};

Seen seenOf(const CursorShape& shape)
{
    Seen s { shape.width, shape.height, shape.hotX, shape.hotY, {} };
    for (int y = 0; y < shape.height; ++y)
        for (int x = 0; x < shape.width; ++x)
            s.shown.push_back(shape.Shows(x, y) ? shape.pixels[y * shape.width + x] : 0);
    return s;
}

// A session whose owner takes cursor shapes.
SessionConfig takingShapes()
{
    SessionConfig config;
    config.takesCursorShapes = true;
    return config;
}

class CursorTest : public testing::Test {
protected:
    void SetUp() override
    {
        engine.delegate.cursor
            = [this](const CursorShape& shape) { seen.push_back(seenOf(shape)); };
    }

    // Handles one message; the diagnostics it printed.
    std::string handle(const RfbStream& stream, bool expectOk = true)
    {
        StreamFeeder feeder(engine.s(), stream);
        testing::internal::CaptureStderr();
        EXPECT_EQ(HandleRFBServerMessage(engine.s()), expectOk);
        return testing::internal::GetCapturedStderr();
    }

    TestEngine engine { takingShapes() };
    std::vector<Seen> seen;
};

// A cursor header with its hot spot at (x, y) of a w x h shape.
UpdateBuilder& cursorHeader(UpdateBuilder& u, int x, int y, int w, int h)
{
    return u.header(x, y, w, h, rfbEncodingRichCursor);
}

TEST_F(CursorTest, TheShapeReachesTheDelegateWithItsMaskAndHotSpotOutsideTheDesktopToo)
{
    TestFramebuffer fb(engine.s(), 4, 4);
    UpdateBuilder u;
    // 10 x 2: the mask's rows are two bytes each, the second one half used.
    cursorHeader(u, 500, 9, 10, 2);
    for (int i = 0; i < 20; ++i)
        u.body().pixel(i % 2 ? A : B);
    u.body().u8(0b10000000).u8(0b01000000).u8(0b11111111).u8(0b11000000);
    EXPECT_EQ(handle(u.message()), "");
    std::vector<Pixel> shown(20, 0);
    shown[0] = B; // (0, 0)
    shown[9] = A; // (9, 0)
    for (int x = 0; x < 10; ++x)
        shown[10 + x] = x % 2 ? A : B;
    EXPECT_EQ(seen, (std::vector { Seen { 10, 2, 500, 9, shown } }));
    EXPECT_TRUE(fb.outsideUntouched());
}

TEST_F(CursorTest, AnEmptyShapeHidesThePointerAndATooLargeOneIsSkippedInStep)
{
    TestFramebuffer fb(engine.s(), 4, 4, 0, A);
    constexpr int side = kCursorMaxSide + 1;
    UpdateBuilder u;
    cursorHeader(u, 0, 0, 0, 0);
    cursorHeader(u, 1, 1, side, 2);
    u.body().bytes.resize(u.body().size() + side * 2 * 2 + (side + 7) / 8 * 2, 0xEE);
    u.raw(Picture(4, 4, B), { 0, 0, 4, 4 }); // still read in step
    EXPECT_EQ(handle(u.message()), "trevalo: ignoring a cursor of 129x2, larger than 128x128\n");
    EXPECT_EQ(seen, (std::vector { Seen { 0, 0, 0, 0, {} } }));
    EXPECT_EQ(fb.at(3, 3), B);
}

TEST_F(CursorTest, AShortMaskEndsTheMessageWhenTheStreamEnds)
{
    TestFramebuffer fb(engine.s(), 4, 4);
    UpdateBuilder u;
    cursorHeader(u, 0, 0, 8, 2);
    for (int i = 0; i < 16; ++i)
        u.body().pixel(A);
    u.body().u8(0xFF); // one mask row of two
    EXPECT_EQ(handle(u.message(), false), "trevalo: read failed\n");
    EXPECT_TRUE(seen.empty());
}

TEST_F(CursorTest, WithoutAnOwnerThatTakesShapesTheShapeIsAnUnknownEncoding)
{
    engine.reset();
    TestFramebuffer fb(engine.s(), 4, 4);
    UpdateBuilder u;
    cursorHeader(u, 0, 0, 1, 1);
    EXPECT_EQ(handle(u.message(), false), "trevalo: unknown rect encoding -239\n");
}

} // namespace
