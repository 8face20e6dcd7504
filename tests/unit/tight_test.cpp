#include "handle_messages.h"
#include "rfb_stream.h"
#include "test_engine.h"
#include "tight_stream.h"

#include <cmath>
#include <gtest/gtest.h>
#include <ostream>

using rfbtest::Box;
using rfbtest::Picture;
using rfbtest::RfbStream;
using rfbtest::TestFramebuffer;
using rfbtest::TightEncoder;
using rfbtest::TightFilter;
using rfbtest::UpdateBuilder;

namespace {

constexpr Pixel A = 0x1111, B = 0x2222, C = 0x3333;

// A picture of w x h pixels in `colours` colours laid out in runs of varying length.
Picture picture(int colours, int w = 130, int h = 70)
{
    Picture pic(w, h);
    for (int y = 0; y < pic.h; ++y)
        for (int x = 0; x < pic.w; ++x)
            pic.at(x, y) = static_cast<Pixel>(0x0841 * ((x / (1 + y % 5) + y / 3) % colours));
    return pic;
}

// Smooth colour with a little grain, as a photo has: what JPEG is for.
Picture photo(int w, int h)
{
    Picture pic(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int grain = (x * 7919 + y * 104729) % 2;
            const int r = x * 30 / w + grain, g = y * 62 / h + 2 * grain;
            const int b = 30 - (x + y) * 30 / (w + h) + grain;
            pic.at(x, y) = static_cast<Pixel>(r << 11 | g << 5 | b);
        }
    return pic;
}

using Outcome = rfbtest::Handled;

// Handles the messages of the stream one after another, from four new zlib streams.
Outcome handleAll(SessionState& s, const RfbStream& stream, size_t messages = 1,
    std::optional<size_t> split = std::nullopt)
{
    s.tight.reset();
    return rfbtest::handleMessages(s, stream, messages, split);
}

// Mean absolute difference per channel, in 8-bit units.
double meanError(const Picture& a, const Picture& b)
{
    double sum = 0;
    for (size_t i = 0; i < a.px.size(); ++i) {
        uint8_t ca[3], cb[3];
        rfbtest::rgb888Of(a.px[i], ca);
        rfbtest::rgb888Of(b.px[i], cb);
        for (int c = 0; c < 3; ++c)
            sum += std::abs(ca[c] - cb[c]);
    }
    return sum / (3.0 * a.px.size());
}

// What the update handled last drew, as boxes.
std::vector<Box> drawnBoxes(const SessionState& s)
{
    std::vector<Box> boxes;
    for (const DrawnRect& r : s.drawn)
        boxes.push_back({ r.x, r.y, r.w, r.h });
    return boxes;
}

struct RectCase {
    const char* name;
    TightFilter filter;
    int colours;
    int stream;
    Box box; // of the 130 x 70 picture
};

void PrintTo(const RectCase& c, std::ostream* os)
{
    *os << c.name;
}

constexpr Box kWhole { 0, 0, 130, 70 };

const RectCase kRectCases[] = {
    { "Copy", TightFilter::Copy, 300, 0, kWhole },
    { "CopyBelowTheSizeWorthCompressing", TightFilter::Copy, 300, 0, { 0, 0, 5, 1 } },
    { "PaletteOfOne", TightFilter::Palette, 1, 1, kWhole },
    { "PaletteOfTwo", TightFilter::Palette, 2, 1, kWhole },
    { "PaletteOfTwoNineWide", TightFilter::Palette, 2, 2, { 0, 0, 9, 70 } },
    { "PaletteOfThree", TightFilter::Palette, 3, 3, kWhole },
    { "PaletteOf256", TightFilter::Palette, 256, 3, kWhole },
    { "PaletteOfTwoTiny", TightFilter::Palette, 2, 0, { 0, 0, 8, 2 } },
    { "Gradient", TightFilter::Gradient, 300, 2, kWhole },
};

class TightRectTest : public testing::TestWithParam<RectCase> {
protected:
    TestEngine engine;
};

class TightTest : public testing::Test {
protected:
    TestEngine engine;
};

TEST_P(TightRectTest, RectanglesDecodeToThePictureAtAnOffset)
{
    const RectCase& c = GetParam();
    Picture pic = picture(c.colours);
    if (c.colours == 256) // every index of the palette
        for (int y = 0; y < pic.h; ++y)
            for (int x = 0; x < pic.w; ++x)
                pic.at(x, y) = static_cast<Pixel>((x * 3 + y * 5) % 256 * 0x0101);
    // The box at (0, 0), then again at (3, 2) over it: the zlib stream goes on from one
    // rectangle to the next.
    Picture expected(c.box.w + 3, c.box.h + 2, C);
    for (const auto& [dx, dy] : { std::pair { 0, 0 }, std::pair { 3, 2 } })
        for (int y = 0; y < c.box.h; ++y)
            for (int x = 0; x < c.box.w; ++x)
                expected.at(x + dx, y + dy) = pic.at(c.box.x + x, c.box.y + y);
    TightEncoder encoder;
    UpdateBuilder first, second;
    encoder.basic(first, expected, { 0, 0, c.box.w, c.box.h }, c.filter, c.stream);
    encoder.basic(second, expected, { 3, 2, c.box.w, c.box.h }, c.filter, c.stream);
    TestFramebuffer fb(engine.s(), expected.w, expected.h, 160, C);
    const Outcome outcome
        = handleAll(engine.s(), RfbStream(first.message()).append(second.message()), 2);
    ASSERT_TRUE(outcome.ok) << outcome.err;
    EXPECT_EQ(fb.picture(), expected);
    EXPECT_TRUE(fb.outsideUntouched());
}

INSTANTIATE_TEST_SUITE_P(Filters, TightRectTest, testing::ValuesIn(kRectCases),
    [](const auto& info) { return std::string(info.param.name); });

// The gradient's prediction at the rectangle's edges takes 0 for the neighbours outside it, and
// a row as wide as basic rectangles may be fits its buffers; values at the ends of each
// component's range make the clamping and the modulo show.
TEST_F(TightTest, TheGradientFilterIsExactAtEdgesAndAtTheWidestRow)
{
    struct Case {
        const char* name;
        int w, h;
    };
    for (const Case& c : { Case { "one pixel", 1, 1 }, Case { "one column", 1, 9 },
             Case { "one row", 9, 1 }, Case { "2048 wide", 2048, 3 } }) {
        SCOPED_TRACE(c.name);
        Picture pic(c.w, c.h);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                pic.at(x, y) = (x * 3 + y) % 4 == 0 ? 0xFFFF
                    : (x + y) % 3 == 0              ? 0x0000
                                                    : static_cast<Pixel>(0xF81F ^ (x * 131 + y));
        TightEncoder encoder;
        UpdateBuilder update;
        encoder.basic(update, pic, { 0, 0, c.w, c.h }, TightFilter::Gradient, 1);
        TestFramebuffer fb(engine.s(), c.w, c.h);
        const Outcome outcome = handleAll(engine.s(), update.message());
        ASSERT_TRUE(outcome.ok) << outcome.err;
        EXPECT_EQ(fb.picture(), pic);
        EXPECT_TRUE(fb.outsideUntouched());
    }
}

TEST_F(TightTest, FillAndJpegDrawTheirRectangles)
{
    const Picture pic = photo(200, 150);
    TightEncoder encoder;
    UpdateBuilder update;
    encoder.fill(update, { 0, 0, 203, 152 }, B);
    // Taller than a band of decoded rows, and off the corner.
    TightEncoder::jpeg(update, pic, { 0, 0, 200, 150 }, 90);
    TestFramebuffer fb(engine.s(), 203, 152, 210, C);
    const Outcome outcome = handleAll(engine.s(), update.message());
    ASSERT_TRUE(outcome.ok) << outcome.err;
    Picture drawn = fb.picture();
    Picture inside(200, 150);
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x)
            inside.at(x, y) = drawn.at(x, y);
    EXPECT_LT(meanError(inside, pic), 3.0);
    int filledLeft = 0;
    for (int y = 0; y < 152; ++y)
        for (int x = 0; x < 203; ++x)
            filledLeft += (x >= 200 || y >= 150) && drawn.at(x, y) == B;
    EXPECT_EQ(filledLeft, 203 * 152 - 200 * 150);
    EXPECT_TRUE(fb.outsideUntouched());
}

TEST_F(TightTest, AStreamSplitAtAnyByteGivesTheSamePicture)
{
    const Picture pic = picture(5, 40, 24);
    TightEncoder encoder;
    UpdateBuilder update;
    encoder.basic(update, pic, { 0, 0, 20, 12 }, TightFilter::Palette, 1);
    encoder.basic(update, pic, { 20, 0, 20, 12 }, TightFilter::Gradient, 2);
    encoder.basic(update, pic, { 0, 12, 20, 12 }, TightFilter::Copy, 0);
    encoder.fill(update, { 20, 12, 4, 4 }, A);
    TightEncoder::jpeg(update, photo(pic.w, pic.h), { 24, 16, 16, 8 }, 80);
    const RfbStream stream = update.message();
    TestFramebuffer reference(engine.s(), pic.w, pic.h);
    ASSERT_TRUE(handleAll(engine.s(), stream).ok);
    const Picture expected = reference.picture();
    for (size_t split = 1; split < stream.size(); ++split) {
        SCOPED_TRACE(split);
        TestFramebuffer fb(engine.s(), pic.w, pic.h);
        ASSERT_TRUE(handleAll(engine.s(), stream, 1, split).ok);
        ASSERT_EQ(fb.picture(), expected);
    }
}

// A reset bit starts its stream anew, as the server's did; a stream the server started anew
// without saying so cannot be read. Bits for streams never used change nothing.
TEST_F(TightTest, ResetBitsStartTheirStreamsAfresh)
{
    const Picture pic = picture(40, 30, 20);
    for (const bool told : { true, false }) {
        SCOPED_TRACE(told ? "reset bit set" : "reset bit missing");
        TightEncoder encoder;
        UpdateBuilder update;
        encoder.basic(update, pic, { 0, 0, 30, 10 }, TightFilter::Copy, 1);
        UpdateBuilder fill;
        fill.header(0, 0, 30, 20, rfbEncodingTight).body().u8(0x8D).pixel(A); // streams 0, 2, 3
        UpdateBuilder again;
        encoder.basic(again, pic, { 0, 10, 30, 10 }, TightFilter::Copy, 1, true);
        RfbStream second = again.message();
        if (!told)
            second.bytes[4 + 12] &= ~0x02; // the control byte after the rectangle header
        TestFramebuffer fb(engine.s(), 30, 20);
        const RfbStream stream = RfbStream(update.message()).append(fill.message()).append(second);
        const Outcome outcome = handleAll(engine.s(), stream, 3);
        EXPECT_EQ(outcome.ok, told) << outcome.err;
        if (told) {
            Picture expected(30, 20, A);
            for (int y = 10; y < 20; ++y)
                for (int x = 0; x < 30; ++x)
                    expected.at(x, y) = pic.at(x, y);
            EXPECT_EQ(fb.picture(), expected);
        }
    }
}

// Lengths at each limit of the compact form, and the fill after each must be read in step. The
// short ones are stored zlib data (12 bytes more than the data it holds); the long ones JPEG
// data padded to that length.
TEST_F(TightTest, CompactLengthsAtTheirLimitsKeepTheStreamInStep)
{
    const RfbStream image = rfbtest::jpegOf(photo(8, 8), { 0, 0, 8, 8 }, 80);
    for (const uint32_t length : { 127u, 128u, 16383u, 16384u, 4194303u }) {
        SCOPED_TRACE(length);
        UpdateBuilder update;
        const bool stored = length < image.size();
        const int w = stored ? static_cast<int>(length) - 12 : 8;
        if (stored) {
            RfbStream indices; // three colours, one byte each
            for (int x = 0; x < w; ++x)
                indices.u8(x % 3);
            TightEncoder(Z_NO_COMPRESSION)
                .rectFromData(update, { 0, 0, w, 1 }, 0x40,
                    RfbStream().u8(1).u8(2).pixel(A).pixel(B).pixel(C), indices);
            ASSERT_EQ(update.message().size(), 4 + 12 + 1 + 8 + (length < 128 ? 1 : 2) + length);
        } else {
            RfbStream data = image;
            data.bytes.resize(length, 0);
            TightEncoder::jpegData(update, { 0, 0, 8, 8 }, data);
        }
        TightEncoder().fill(update, { 0, 1, 2, 1 }, C);
        TestFramebuffer fb(engine.s(), w, 8);
        const Outcome outcome = handleAll(engine.s(), update.message());
        ASSERT_TRUE(outcome.ok) << outcome.err;
        EXPECT_EQ(fb.at(1, 1), C);
    }
}

struct CorruptCase {
    const char* name;
    RfbStream rect; // the rectangle's data after its header, for a 4 x 2 rectangle at (1, 1)
    const char* err;
};

TEST_F(TightTest, CorruptDataFailsWithADiagnosticAndDrawsNothingOutside)
{
    const std::string corrupt = "trevalo: corrupt Tight data: ";
    auto basic = [](unsigned control, const RfbStream& filter, const RfbStream& data) {
        TightEncoder encoder;
        UpdateBuilder u;
        encoder.rectFromData(u, { 1, 1, 4, 2 }, control, filter, data);
        RfbStream s = u.message();
        s.bytes.erase(s.bytes.begin(), s.bytes.begin() + 4 + 12);
        return s;
    };
    auto jpeg = [](const RfbStream& data) {
        UpdateBuilder u;
        TightEncoder::jpegData(u, { 1, 1, 4, 2 }, data);
        RfbStream s = u.message();
        s.bytes.erase(s.bytes.begin(), s.bytes.begin() + 4 + 12);
        return s;
    };
    const RfbStream eightIndices = RfbStream().u8(0).u8(1).u8(2).u8(5).u8(0).u8(1).u8(2).u8(0);
    RfbStream threeColours = RfbStream().u8(1).u8(2).pixel(A).pixel(B).pixel(C);
    RfbStream shortData; // the copy filter's 16 bytes less the last row
    for (int i = 0; i < 4; ++i)
        shortData.pixel(A);
    shortData.u8(0).u8(0).u8(0).u8(0);
    RfbStream notJpeg;
    notJpeg.bytes.assign(40, 0x42);
    const RfbStream image = rfbtest::jpegOf(photo(4, 2), { 0, 0, 4, 2 }, 80);
    RfbStream cutImage = image;
    cutImage.bytes.resize(image.size() / 2);
    const CorruptCase cases[] = {
        { "control 0xA0", RfbStream().u8(0xA0), "an unknown compression control 0xa0" },
        { "control 0xFF", RfbStream().u8(0xFF), "an unknown compression control 0xff" },
        { "filter 3", RfbStream().u8(0x40).u8(3), "an unknown filter 3" },
        { "palette index 5 of 3", basic(0x40, threeColours, eightIndices),
            "a palette index past the palette" },
        { "one colour, index 1",
            basic(0x40, RfbStream().u8(1).u8(0).pixel(A), RfbStream().u8(0x40).u8(0)),
            "a palette index past the palette" },
        { "zlib data too short", basic(0x00, {}, shortData),
            "the pixels run past the rectangle's data" },
        { "not zlib", RfbStream().u8(0x00).u8(8).u32(0x01020304).u32(0x05060708),
            "incorrect header check" },
        { "not JPEG", jpeg(notJpeg), "Not a JPEG file: starts with 0x42 0x42" },
        { "JPEG cut short", jpeg(cutImage), "the image runs past its data" },
        { "JPEG of no data", jpeg(RfbStream()), "the image runs past its data" },
        { "JPEG larger than its rectangle", jpeg(rfbtest::jpegOf(photo(4, 3), { 0, 0, 4, 3 }, 80)),
            "a JPEG image of 4 x 3 in a rectangle of 4 x 2" },
        { "JPEG smaller than its rectangle", jpeg(rfbtest::jpegOf(photo(3, 2), { 0, 0, 3, 2 }, 80)),
            "a JPEG image of 3 x 2 in a rectangle of 4 x 2" },
    };
    for (const CorruptCase& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateBuilder update;
        update.header(1, 1, 4, 2, rfbEncodingTight).body().append(c.rect);
        TestFramebuffer fb(engine.s(), 6, 4);
        const Outcome outcome = handleAll(engine.s(), update.message());
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.err, corrupt + c.err + "\n");
        EXPECT_TRUE(fb.outsideUntouched());
    }
}

// A progressive JPEG is held whole in memory, as much as its size asks for: a small one decodes,
// one of 2048 x 1536 would need more than the decoder lets a server ask for and is refused.
TEST_F(TightTest, AProgressiveJpegMayNotSizeTheMemoryItTakes)
{
    struct Case {
        int w, h;
        bool decodes;
    };
    for (const Case& c : { Case { 64, 48, true }, Case { 2048, 1536, false } }) {
        SCOPED_TRACE(c.w);
        const Picture pic = photo(c.w, c.h);
        UpdateBuilder update;
        TightEncoder::jpegData(
            update, { 0, 0, c.w, c.h }, rfbtest::jpegOf(pic, { 0, 0, c.w, c.h }, 90, false, true));
        TestFramebuffer fb(engine.s(), c.w, c.h);
        const Outcome outcome = handleAll(engine.s(), update.message());
        EXPECT_EQ(outcome.ok, c.decodes) << outcome.err;
        if (c.decodes)
            EXPECT_LT(meanError(fb.picture(), pic), 3.0);
        else
            EXPECT_EQ(outcome.err,
                "trevalo: corrupt Tight data: a progressive JPEG image too large to hold\n");
    }
}

TEST_F(TightTest, BasicRectanglesWiderThanServersSendAreRefused)
{
    UpdateBuilder update;
    update.header(0, 0, 2049, 1, rfbEncodingTight).body().u8(0x00);
    TestFramebuffer fb(engine.s(), 2049, 1);
    const Outcome outcome = handleAll(engine.s(), update.message());
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(
        outcome.err, "trevalo: corrupt Tight data: a basic rectangle wider than 2048 pixels\n");
}

// LastRect ends an update whose count said more (Tight servers count 65535), wherever it comes,
// and the next message is read in step. What an update drew holds its Tight rectangles, and
// nothing for LastRect.
TEST_F(TightTest, LastRectEndsTheUpdate)
{
    struct Case {
        const char* name;
        int nRects;
        bool fillFirst;
    };
    for (const Case& c : { Case { "after a fill", 65535, true },
             Case { "first of many", 65535, false }, Case { "alone", 1, false } }) {
        SCOPED_TRACE(c.name);
        RfbStream update;
        update.u8(rfbFramebufferUpdate).u8(0).u16(c.nRects);
        if (c.fillFirst)
            update.rectHeader(0, 0, 2, 2, rfbEncodingTight).u8(0x80).pixel(A);
        update.rectHeader(0, 0, 0, 0, rfbEncodingLastRect);
        UpdateBuilder next;
        TightEncoder().fill(next, { 1, 1, 1, 1 }, B);
        TestFramebuffer fb(engine.s(), 2, 2, 0, C);
        const Outcome first = handleAll(engine.s(), update);
        ASSERT_TRUE(first.ok) << first.err;
        const std::vector<Box> drawnFirst
            = c.fillFirst ? std::vector<Box> { { 0, 0, 2, 2 } } : std::vector<Box> {};
        EXPECT_EQ(drawnBoxes(engine.s()), drawnFirst);
        const Outcome outcome = handleAll(engine.s(), RfbStream(update).append(next.message()), 2);
        ASSERT_TRUE(outcome.ok) << outcome.err;
        EXPECT_EQ(outcome.err, "");
        EXPECT_EQ(fb.at(0, 0), c.fillFirst ? A : C);
        EXPECT_EQ(fb.at(1, 1), B);
        EXPECT_EQ(drawnBoxes(engine.s()), (std::vector<Box> { { 1, 1, 1, 1 } }));
    }
}

} // namespace
