#include "rfb_stream.h"
#include "rfbproto.h"
#include "test_engine.h"

#include <gtest/gtest.h>

using rfbtest::Box;
using rfbtest::Picture;
using rfbtest::RfbStream;
using rfbtest::StreamFeeder;
using rfbtest::TestFramebuffer;
using rfbtest::UpdateBuilder;

namespace {

// Small enough for a test to write out the expected 24 pixels in full.
constexpr int W = 6, H = 4;
// None of the colours is 0, the value of a pixel that was not drawn, so a missed pixel shows up in
// the comparison.
constexpr Pixel A = 0x1111, B = 0x2222, C = 0x3333;

// A FramebufferUpdate header announcing nRects rectangles.
RfbStream updateHeader(int nRects)
{
    RfbStream s;
    s.u8(0); // message type: FramebufferUpdate
    s.u8(0); // padding
    s.u16(nRects); // number of rectangles
    return s;
}

// On failure consumed is 0 whatever was read, so it has meaning only when ok is true.
struct Result {
    bool ok;
    size_t consumed;
    std::string err;
};

class RfbprotoServerTest : public testing::Test {
protected:
    // Handles one message of the stream, reporting how many bytes it read and what it printed.
    Result handle(const RfbStream& stream)
    {
        StreamFeeder feeder(engine.s(), stream);
        testing::internal::CaptureStderr();
        const bool ok = HandleRFBServerMessage(engine.s());
        std::string err = testing::internal::GetCapturedStderr();
        return { ok, ok ? feeder.consumed() : 0, err };
    }

    TestEngine engine;
};

// A picture with something in every row and column: diagonal bands and a few blocks.
Picture varied(int w, int h)
{
    // The order counts, as later fills cover earlier ones. For 40 x 20 the bands come first, then
    // a 13 x 5 block at (10, 6), then a column one pixel wide and 6 high at (20, 10), whose top
    // pixel replaces one of the block's.
    Picture pic(w, h, A);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((x + y) % 7 == 0)
                pic.at(x, y) = B;
    pic.fill({ w / 4, h / 3, w / 3, h / 4 }, C);
    // A, B and C read the same with their two bytes swapped, but 0x8001 does not, so a mistake in
    // byte order would show here.
    pic.fill({ w / 2, h / 2, 1, h / 3 }, static_cast<Pixel>(0x8001));
    return pic;
}

TEST_F(RfbprotoServerTest, RawRectangleLandsRowByRow)
{
    TestFramebuffer fb(engine.s(), W, H);
    RfbStream s = updateHeader(1);
    s.rectHeader(1, 1, 3, 2, rfbEncodingRaw); // x, y, w, h, encoding 0
    s.pixel(A).pixel(B).pixel(C); // row 0
    s.pixel(C).pixel(B).pixel(A); // row 1
    EXPECT_TRUE(handle(s).ok);
    EXPECT_EQ(fb.picture().px,
        (std::vector<Pixel> {
            0, 0, 0, 0, 0, 0, //
            0, A, B, C, 0, 0, //
            0, C, B, A, 0, 0, //
            0, 0, 0, 0, 0, 0, //
        }));
    EXPECT_TRUE(fb.outsideUntouched());
}

TEST_F(RfbprotoServerTest, CopyRectMovesPartOfThePicture)
{
    TestFramebuffer fb(engine.s(), W, H);
    fb.at(0, 0) = A;
    fb.at(1, 0) = B;
    fb.at(0, 1) = C;
    RfbStream s = updateHeader(1);
    s.rectHeader(1, 1, 2, 2, rfbEncodingCopyRect); // destination box, encoding 1
    s.u16(0); // srcX
    s.u16(0); // srcY
    EXPECT_TRUE(handle(s).ok);
    EXPECT_EQ(fb.picture().px,
        (std::vector<Pixel> {
            A, B, 0, 0, 0, 0, //
            C, A, B, 0, 0, 0, //
            0, C, 0, 0, 0, 0, //
            0, 0, 0, 0, 0, 0, //
        }));
}

TEST_F(RfbprotoServerTest, RreAndCorreFillTheBackgroundThenEachSubrect)
{
    const std::vector<Pixel> expected {
        0, 0, 0, 0, 0, 0, //
        0, A, A, A, A, A, //
        0, A, B, B, A, A, //
        0, A, A, A, A, C, //
    };
    {
        TestFramebuffer fb(engine.s(), W, H);
        RfbStream s = updateHeader(1);
        s.rectHeader(1, 1, 5, 3, rfbEncodingRRE); // x, y, w, h, encoding 2
        s.u32(2); // nSubrects
        s.pixel(A); // background
        s.pixel(B).u16(1).u16(1).u16(2).u16(1); // pixel, x, y, w, h (relative)
        s.pixel(C).u16(4).u16(2).u16(1).u16(1);
        EXPECT_TRUE(handle(s).ok);
        EXPECT_EQ(fb.picture().px, expected);
    }
    TestFramebuffer fb(engine.s(), W, H);
    RfbStream s = updateHeader(1);
    s.rectHeader(1, 1, 5, 3, rfbEncodingCoRRE); // x, y, w, h, encoding 4
    s.u32(2); // nSubrects
    s.pixel(A); // background
    s.pixel(B).u8(1).u8(1).u8(2).u8(1); // pixel, x, y, w, h: one byte each
    s.pixel(C).u8(4).u8(2).u8(1).u8(1);
    EXPECT_TRUE(handle(s).ok);
    EXPECT_EQ(fb.picture().px, expected);
}

TEST_F(RfbprotoServerTest, EncodedPicturesDecodeToThemselves)
{
    struct Case {
        const char* name;
        int w, h;
        void (*encode)(UpdateBuilder&, const Picture&, Box);
    };
    const Case cases[] = {
        // Several bands of the scratch buffer.
        { "raw", 1024, 400, [](UpdateBuilder& u, const Picture& p, Box b) { u.raw(p, b); } },
        { "rre", 300, 200, [](UpdateBuilder& u, const Picture& p, Box b) { u.rre(p, b); } },
        { "corre", 300, 200, [](UpdateBuilder& u, const Picture& p, Box b) { u.corre(p, b, 64); } },
        { "hextile", 300, 200, [](UpdateBuilder& u, const Picture& p, Box b) { u.hextile(p, b); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Picture pic = varied(c.w, c.h);
        UpdateBuilder update;
        c.encode(update, pic, { 0, 0, c.w, c.h });
        TestFramebuffer fb(engine.s(), c.w, c.h, c.w + 32);
        StreamFeeder feeder(engine.s(), update.message());
        EXPECT_TRUE(HandleRFBServerMessage(engine.s()));
        EXPECT_EQ(fb.picture(), pic);
        EXPECT_TRUE(fb.outsideUntouched());
    }
}

TEST_F(RfbprotoServerTest, UpdateWithoutRectanglesDrawsNothing)
{
    TestFramebuffer fb(engine.s(), W, H);
    const Result r = handle(updateHeader(0));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.consumed, 4u);
    EXPECT_EQ(fb.picture(), Picture(W, H));
}

TEST_F(RfbprotoServerTest, RectanglesMustLieInsideTheFramebuffer)
{
    struct Case {
        const char* name;
        int x, y, w, h;
        bool accepted;
        const char* err;
    };
    const Case cases[] = {
        { "exactly filling it", 0, 0, W, H, true, "" },
        { "ending at the corner", W - 1, H - 1, 1, 1, true, "" },
        { "one column too wide", 1, 0, W, 1, false, "trevalo: rect too large: 6x1 at (1, 0)\n" },
        { "one row too high", 0, 1, 1, H, false, "trevalo: rect too large: 1x4 at (0, 1)\n" },
        { "x + w wrapping at 16 bits", 65535, 0, 2, 1, false,
            "trevalo: rect too large: 2x1 at (65535, 0)\n" },
        { "y + h wrapping at 16 bits", 0, 65534, 1, 3, false,
            "trevalo: rect too large: 1x3 at (0, 65534)\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestFramebuffer fb(engine.s(), W, H);
        RfbStream s = updateHeader(1);
        s.rectHeader(c.x, c.y, c.w, c.h, rfbEncodingRRE);
        s.u32(0); // nSubrects
        s.pixel(A); // background
        const Result r = handle(s);
        EXPECT_EQ(r.ok, c.accepted);
        EXPECT_EQ(r.err, c.err);
        EXPECT_TRUE(fb.outsideUntouched());
    }
}

TEST_F(RfbprotoServerTest, EmptyRectanglesAndSharedMemoryAreSkippedWithoutPayload)
{
    const uint32_t encodings[] = { rfbEncodingRaw, rfbEncodingCopyRect, rfbEncodingRRE,
        rfbEncodingCoRRE, rfbEncodingHextile };
    TestFramebuffer fb(engine.s(), W, H);
    RfbStream s = updateHeader(2 * std::size(encodings) + 2);
    std::string expectedErr;
    for (const uint32_t encoding : encodings) {
        s.rectHeader(2, 1, 0, 3, encoding); // zero width: no payload follows
        s.rectHeader(2, 1, 3, 0, encoding); // zero height
        expectedErr += "trevalo: zero size rect - ignoring\ntrevalo: zero size rect - ignoring\n";
    }
    s.rectHeader(0, 0, W, H, rfbEncodingSharedMemory);
    s.rectHeader(0, 0, 1, 1, rfbEncodingRaw); // read directly after the others
    s.pixel(A);
    const Result r = handle(s);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.consumed, s.size());
    EXPECT_EQ(r.err, expectedErr);
    EXPECT_EQ(fb.at(0, 0), A);
}

TEST_F(RfbprotoServerTest, CopyRectFromOutsideTheFramebufferCopiesOnlyWhatIsInside)
{
    TestFramebuffer fb(engine.s(), W, H);
    fb.at(W - 1, 0) = A;
    RfbStream s = updateHeader(2);
    s.rectHeader(0, 2, 3, 2, rfbEncodingCopyRect); // destination box
    s.u16(W - 1).u16(0); // srcX, srcY: two columns past the edge
    s.rectHeader(0, 0, 2, 2, rfbEncodingCopyRect);
    s.u16(65535).u16(65535); // entirely outside
    EXPECT_TRUE(handle(s).ok);
    EXPECT_EQ(fb.picture().px,
        (std::vector<Pixel> {
            0, 0, 0, 0, 0, A, //
            0, 0, 0, 0, 0, 0, //
            A, 0, 0, 0, 0, 0, //
            0, 0, 0, 0, 0, 0, //
        }));
    EXPECT_TRUE(fb.outsideUntouched());
}

TEST_F(RfbprotoServerTest, UnknownEncodingsAndMessageTypesFail)
{
    struct Case {
        const char* name;
        RfbStream stream;
        const char* err;
    };
    Case cases[] = {
        { "encoding 3", updateHeader(1).rectHeader(0, 0, 1, 1, 3),
            "trevalo: unknown rect encoding 3\n" },
        { "a pseudo-encoding", updateHeader(1).rectHeader(0, 0, 1, 1, 0xFFFFFF11),
            "trevalo: unknown rect encoding -239\n" },
        { "message type 4", RfbStream().u8(4),
            "trevalo: unknown message type 4 from VNC server\n" },
        { "message type 255", RfbStream().u8(255),
            "trevalo: unknown message type 255 from VNC server\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestFramebuffer fb(engine.s(), W, H);
        const Result r = handle(c.stream);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.err, c.err);
    }
}

TEST_F(RfbprotoServerTest, StreamsCutShortFailWithoutHanging)
{
    const RfbStream full = updateHeader(1).rectHeader(0, 0, 2, 1, rfbEncodingRaw).pixel(A);
    for (size_t n = 0; n < full.size(); ++n) {
        SCOPED_TRACE(n);
        TestFramebuffer fb(engine.s(), W, H);
        RfbStream cut;
        cut.bytes.assign(full.bytes.begin(), full.bytes.begin() + n);
        EXPECT_FALSE(handle(cut).ok);
    }
}

// Appends one RRE or CoRRE sub-rectangle record.
void pushSubrect(RfbStream& s, uint32_t encoding, Pixel p, int x, int y, int w, int h)
{
    // RRE uses 16-bit fields and CoRRE single bytes, so values passed for CoRRE must not exceed
    // 255.
    s.pixel(p);
    if (encoding == rfbEncodingRRE)
        s.u16(x).u16(y).u16(w).u16(h);
    else
        s.u8(x).u8(y).u8(w).u8(h);
}

TEST_F(RfbprotoServerTest, SubrectsOutsideTheirRectangleAreClippedToTheFramebuffer)
{
    for (const uint32_t encoding : { rfbEncodingRRE, rfbEncodingCoRRE }) {
        SCOPED_TRACE(encoding);
        TestFramebuffer fb(engine.s(), W, H);
        RfbStream s = updateHeader(1);
        s.rectHeader(3, 2, 1, 1, encoding); // a one-pixel rectangle
        s.u32(3); // nSubrects
        s.pixel(A); // background
        pushSubrect(s, encoding, B, 1, 0, 200, 1); // past the rectangle and the edge
        pushSubrect(s, encoding, C, 0, 1, 2, 50); // past the bottom edge
        pushSubrect(s, encoding, B, 250, 250, 5, 5); // entirely outside
        EXPECT_TRUE(handle(s).ok);
        EXPECT_EQ(fb.picture().px,
            (std::vector<Pixel> {
                0, 0, 0, 0, 0, 0, //
                0, 0, 0, 0, 0, 0, //
                0, 0, 0, A, B, B, //
                0, 0, 0, C, C, 0, //
            }));
        EXPECT_TRUE(fb.outsideUntouched());
    }
}

TEST_F(RfbprotoServerTest, RreAndCorreWithoutSubrectsArePlainFills)
{
    for (const uint32_t encoding : { rfbEncodingRRE, rfbEncodingCoRRE }) {
        SCOPED_TRACE(encoding);
        TestFramebuffer fb(engine.s(), W, H);
        RfbStream s = updateHeader(1);
        s.rectHeader(0, 0, W, H, encoding);
        s.u32(0); // nSubrects
        s.pixel(B); // background
        const Result r = handle(s);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.consumed, s.size());
        EXPECT_EQ(fb.picture(), Picture(W, H, B));
    }
}

TEST_F(RfbprotoServerTest, HugeSubrectCountsWithTheDataCutShortFail)
{
    for (const uint32_t encoding : { rfbEncodingRRE, rfbEncodingCoRRE }) {
        for (const uint32_t count : { 0x20000001u, 0xFFFFFFFFu }) {
            SCOPED_TRACE(testing::Message() << encoding << " " << count);
            TestFramebuffer fb(engine.s(), W, H);
            RfbStream s = updateHeader(1);
            s.rectHeader(0, 0, W, H, encoding);
            s.u32(count); // nSubrects
            s.pixel(A); // background
            pushSubrect(s, encoding, B, 0, 0, 1, 1); // then the stream ends
            EXPECT_FALSE(handle(s).ok);
            // RRE draws each record as it comes; CoRRE first reads a whole piece.
            EXPECT_EQ(fb.at(0, 0), encoding == rfbEncodingRRE ? B : A);
            EXPECT_TRUE(fb.outsideUntouched());
        }
    }
}

TEST_F(RfbprotoServerTest, CorreReadsMoreRecordsThanTheScratchBufferHoldsInPieces)
{
    // 51,200 records fill the scratch buffer; two more spill into a second piece.
    constexpr int count = 51202;
    TestFramebuffer fb(engine.s(), W, H);
    RfbStream s = updateHeader(1);
    s.rectHeader(0, 0, W, H, rfbEncodingCoRRE);
    s.u32(count); // nSubrects
    s.pixel(A); // background
    for (int i = 0; i < count - 2; ++i)
        pushSubrect(s, rfbEncodingCoRRE, B, i % W, 0, 1, 1);
    pushSubrect(s, rfbEncodingCoRRE, C, 0, 1, W, 1); // the last two, in the second piece
    pushSubrect(s, rfbEncodingCoRRE, C, 2, 3, 1, 1);
    const Result r = handle(s);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.consumed, s.size());
    EXPECT_EQ(fb.picture().px,
        (std::vector<Pixel> {
            B, B, B, B, B, B, //
            C, C, C, C, C, C, //
            A, A, A, A, A, A, //
            A, A, C, A, A, A, //
        }));
}

TEST_F(RfbprotoServerTest, ColourMapEntriesAreReportedAndConsumed)
{
    for (const int nColours : { 0, 3, 65535 }) {
        SCOPED_TRACE(nColours);
        TestFramebuffer fb(engine.s(), W, H);
        RfbStream s;
        s.u8(1); // message type: SetColourMapEntries
        s.u8(0); // padding
        s.u16(0); // firstColour
        s.u16(nColours); // nColours
        for (int i = 0; i < nColours; ++i)
            s.u16(i).u16(0).u16(65535); // red, green, blue
        testing::internal::CaptureStdout();
        const Result r = handle(s);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.consumed, 6u + 6u * nColours);
        EXPECT_EQ(out.size(), std::string("palette not implemented").size() * nColours);
        EXPECT_EQ(fb.picture(), Picture(W, H));
    }
}

TEST_F(RfbprotoServerTest, CutTextIsConsumedExactly)
{
    // 1 MB is more than the scratch buffer holds; the byte after it is the next message.
    for (const uint32_t length : { 0u, 5u, 1u << 20 }) {
        SCOPED_TRACE(length);
        TestFramebuffer fb(engine.s(), W, H);
        RfbStream s;
        s.u8(3); // message type: ServerCutText
        s.u8(0); // padding
        s.u16(0); // padding
        s.u32(length); // length
        s.bytes.resize(s.size() + length, 'x');
        const Result r = handle(s);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.consumed, s.size());
    }
}

TEST_F(RfbprotoServerTest, CutTextLongerThanTheStreamFails)
{
    TestFramebuffer fb(engine.s(), W, H);
    RfbStream s;
    s.u8(3); // message type: ServerCutText
    s.u8(0).u16(0); // padding
    s.u32(0xFFFFFFFF); // length
    s.bytes.resize(s.size() + 1000, 'x');
    EXPECT_FALSE(handle(s).ok);
}

TEST_F(RfbprotoServerTest, BellIsTheTypeByteAlone)
{
    const Result r = handle(RfbStream().u8(2).u8(2));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.consumed, 1u);
}

TEST_F(RfbprotoServerTest, AStreamSplitAtAnyByteGivesTheSamePicture)
{
    constexpr int w = 40, h = 20;
    const Picture pic = varied(w, h);
    UpdateBuilder update;
    update.raw(pic, { 0, 0, w, 4 })
        .rre(pic, { 0, 4, 20, 8 })
        .corre(pic, { 20, 4, 20, 8 }, 10)
        .hextile(pic, { 0, 12, w, 8 })
        .copyRect({ 30, 0, 10, 2 }, 0, 0);
    Picture expected = pic;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 10; ++x)
            expected.at(30 + x, y) = pic.at(x, y);
    const RfbStream stream = update.message();
    for (size_t split = 1; split < stream.size(); ++split) {
        SCOPED_TRACE(split);
        TestFramebuffer fb(engine.s(), w, h, w + 24);
        StreamFeeder feeder(engine.s(), stream, split);
        ASSERT_TRUE(HandleRFBServerMessage(engine.s()));
        ASSERT_EQ(fb.picture(), expected);
    }
}

TEST_F(RfbprotoServerTest, AnUpdateLongerThanTheReadAheadSplitAcrossItsRefillsGivesTheSamePicture)
{
    // 240 x 160: the Raw rectangle is one read larger than the transport's read-ahead,
    // so it goes past the buffer; the Hextile and RRE fields that follow take it up again.
    constexpr int w = 240, h = 160;
    constexpr size_t rawEnd = 4 + 12 + w * h * sizeof(Pixel);
    const Picture pic = varied(w, h);
    UpdateBuilder update;
    update.raw(pic, { 0, 0, w, h }).hextile(pic, { 0, 0, w, h }).rre(pic, { 0, 0, w, h / 2 });
    const RfbStream stream = update.message();
    ASSERT_GT(stream.size(), rawEnd + 1000);
    // Every byte around the end of a full first refill and the end of the Raw pixels, and a
    // spread over the rest.
    std::vector<size_t> splits;
    for (size_t around : { size_t { readAheadBytes }, rawEnd })
        for (size_t split = around - 40; split < around + 40; ++split)
            splits.push_back(split);
    for (size_t split = 1; split < stream.size(); split += 997)
        splits.push_back(split);
    for (size_t split : splits) {
        SCOPED_TRACE(split);
        TestFramebuffer fb(engine.s(), w, h, w + 8);
        StreamFeeder feeder(engine.s(), stream, split);
        ASSERT_TRUE(HandleRFBServerMessage(engine.s()));
        ASSERT_EQ(fb.picture(), pic);
        ASSERT_EQ(feeder.consumed(), stream.size());
    }
}

} // namespace
