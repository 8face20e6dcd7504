#include "handle_messages.h"
#include "rfb_stream.h"
#include "test_engine.h"
#include "zrle.h"
#include "zrle_stream.h"

#include <gtest/gtest.h>
#include <ostream>

using rfbtest::Box;
using rfbtest::Picture;
using rfbtest::RfbStream;
using rfbtest::TestFramebuffer;
using rfbtest::UpdateBuilder;
using rfbtest::ZrleEncoder;
using rfbtest::ZrleTiles;

namespace {

constexpr Pixel A = 0x1111, B = 0x2222, C = 0x3333;

// A picture of 130 x 70 pixels, so that tiles shrink to 2 columns and 6 rows at the edges, in
// `colours` colours laid out in runs of varying length.
Picture picture(int colours)
{
    Picture pic(130, 70);
    for (int y = 0; y < pic.h; ++y)
        for (int x = 0; x < pic.w; ++x)
            pic.at(x, y) = static_cast<Pixel>(0x0841 * ((x / (1 + y % 5) + y / 3) % colours));
    return pic;
}

struct TileCase {
    const char* name;
    ZrleTiles tiles;
    int colours;
};

void PrintTo(const TileCase& c, std::ostream* os)
{
    *os << c.name;
}

const TileCase kTileCases[] = {
    { "Raw", ZrleTiles::Raw, 300 },
    { "Solid", ZrleTiles::Smallest, 1 },
    { "PackedPalette2", ZrleTiles::PackedPalette, 2 },
    { "PackedPalette3", ZrleTiles::PackedPalette, 3 },
    { "PackedPalette5", ZrleTiles::PackedPalette, 5 },
    { "PackedPalette16", ZrleTiles::PackedPalette, 16 },
    { "PlainRle", ZrleTiles::PlainRle, 7 },
    { "PlainRleOfOneColour", ZrleTiles::PlainRle, 1 }, // runs of 4096: many bytes of 255
    { "PaletteRle2", ZrleTiles::PaletteRle, 2 },
    { "PaletteRle127", ZrleTiles::PaletteRle, 127 },
    { "Smallest", ZrleTiles::Smallest, 40 },
};

using Outcome = rfbtest::Handled;

// Handles the messages of the stream one after another, from a new inflate stream.
Outcome handleAll(SessionState& s, const RfbStream& stream, size_t messages = 1,
    std::optional<size_t> split = std::nullopt)
{
    s.zrle.reset();
    return rfbtest::handleMessages(s, stream, messages, split);
}

class ZrleTileTest : public testing::TestWithParam<TileCase> {
protected:
    TestEngine engine;
};

class ZrleTest : public testing::Test {
protected:
    TestEngine engine;
};

TEST_P(ZrleTileTest, TilesDecodeToThePictureAtAnOffset)
{
    const Picture pic = picture(GetParam().colours);
    // The picture at (0, 0), then again at (3, 2) over it: the inflate stream goes on from one
    // rectangle to the next.
    Picture expected(pic.w + 3, pic.h + 2, C);
    for (const auto& [dx, dy] : { std::pair { 0, 0 }, std::pair { 3, 2 } })
        for (int y = 0; y < pic.h; ++y)
            for (int x = 0; x < pic.w; ++x)
                expected.at(x + dx, y + dy) = pic.at(x, y);
    ZrleEncoder encoder;
    UpdateBuilder first, second;
    encoder.rect(first, expected, { 0, 0, pic.w, pic.h }, GetParam().tiles);
    encoder.rect(second, expected, { 3, 2, pic.w, pic.h }, GetParam().tiles);
    TestFramebuffer fb(engine.s(), expected.w, expected.h, 160, C);
    const Outcome outcome
        = handleAll(engine.s(), RfbStream(first.message()).append(second.message()), 2);
    ASSERT_TRUE(outcome.ok) << outcome.err;
    EXPECT_EQ(fb.picture(), expected);
    EXPECT_TRUE(fb.outsideUntouched());
}

INSTANTIATE_TEST_SUITE_P(SubEncodings, ZrleTileTest, testing::ValuesIn(kTileCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ZrleTest, AStreamSplitAtAnyByteGivesTheSamePicture)
{
    const Picture pic = picture(5);
    ZrleEncoder encoder;
    UpdateBuilder update;
    encoder.rect(update, pic, { 0, 0, 70, 70 }, ZrleTiles::PaletteRle);
    encoder.rect(update, pic, { 70, 0, 60, 70 }, ZrleTiles::PackedPalette);
    const RfbStream stream = update.message();
    for (size_t split = 1; split < stream.size(); ++split) {
        SCOPED_TRACE(split);
        TestFramebuffer fb(engine.s(), pic.w, pic.h);
        ASSERT_TRUE(handleAll(engine.s(), stream, 1, split).ok);
        ASSERT_EQ(fb.picture(), pic);
    }
}

TEST_F(ZrleTest, EachConnectionStartsAFreshStream)
{
    const Picture pic = picture(3);
    for (int connection = 0; connection < 2; ++connection) {
        engine.reset(); // a new session's state
        ZrleEncoder encoder; // a new server stream each time
        UpdateBuilder update;
        encoder.rect(update, pic, { 0, 0, pic.w, pic.h });
        TestFramebuffer fb(engine.s(), pic.w, pic.h);
        ASSERT_TRUE(handleAll(engine.s(), update.message()).ok);
        EXPECT_EQ(fb.picture(), pic);
    }
}

struct CorruptCase {
    const char* name;
    RfbStream tiles; // the inflated data of a 4 x 2 rectangle
    const char* err;
};

TEST_F(ZrleTest, CorruptDataFailsWithADiagnosticAndDrawsNothingOutside)
{
    const char* runPast = "trevalo: corrupt ZRLE data: a run past the end of its tile\n";
    const char* indexPast = "trevalo: corrupt ZRLE data: a palette index past the palette\n";
    const char* dataEnds = "trevalo: corrupt ZRLE data: a tile runs past the rectangle's data\n";
    const char* unknown = "trevalo: corrupt ZRLE data: an unknown tile sub-encoding\n";
    const CorruptCase cases[] = {
        { "sub-encoding 17", RfbStream().u8(17), unknown },
        { "sub-encoding 129", RfbStream().u8(129), unknown },
        { "sub-encoding 127", RfbStream().u8(127), unknown },
        { "plain run of 9", RfbStream().u8(128).pixel(A).u8(8), runPast },
        { "plain runs of 255 and more", RfbStream().u8(128).pixel(A).u8(255).u8(255), runPast },
        { "plain second run too long", RfbStream().u8(128).pixel(A).u8(6).pixel(B).u8(1), runPast },
        { "palette run of 9", RfbStream().u8(130).pixel(A).pixel(B).u8(128 | 1).u8(8), runPast },
        { "palette RLE index 2 of 2", RfbStream().u8(130).pixel(A).pixel(B).u8(2), indexPast },
        { "packed index 3 of 3", RfbStream().u8(3).pixel(A).pixel(B).pixel(C).u8(0b00011011).u8(0),
            indexPast },
        { "tiles end early", RfbStream().u8(128).pixel(A).u8(3), dataEnds },
        { "no tiles at all", RfbStream(), dataEnds },
    };
    for (const CorruptCase& c : cases) {
        SCOPED_TRACE(c.name);
        ZrleEncoder encoder;
        UpdateBuilder update;
        encoder.rectFromData(update, { 1, 1, 4, 2 }, c.tiles);
        TestFramebuffer fb(engine.s(), 6, 4);
        const Outcome outcome = handleAll(engine.s(), update.message());
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.err, c.err);
        EXPECT_TRUE(fb.outsideUntouched());
    }
}

TEST_F(ZrleTest, BrokenZlibFails)
{
    struct Case {
        const char* name;
        RfbStream compressed;
        const char* err;
    };
    RfbStream ended; // a whole zlib stream, ended, where a server keeps its stream open
    {
        const uint8_t tile[] = { 1, 0x11, 0x11 };
        uLongf size = compressBound(sizeof tile);
        ended.bytes.resize(size);
        compress(ended.bytes.data(), &size, tile, sizeof tile);
        ended.bytes.resize(size);
    }
    const Case cases[] = {
        { "not zlib", RfbStream().u32(0x01020304).u32(0x05060708),
            "trevalo: corrupt ZRLE data: incorrect header check\n" },
        { "stream ended", ended, "trevalo: corrupt ZRLE data: the zlib stream ended\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateBuilder update;
        update.header(0, 0, 1, 1, rfbEncodingZRLE)
            .body()
            .u32(c.compressed.size())
            .append(c.compressed);
        TestFramebuffer fb(engine.s(), 2, 2);
        const Outcome outcome = handleAll(engine.s(), update.message());
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.err, c.err);
    }
}

} // namespace
