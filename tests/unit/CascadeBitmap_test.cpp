#include "CascadeBitmap.h"
#include "CascadeFile.h"
#include "scratch_dir.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <ostream>
#include <unistd.h>

namespace {

constexpr CascadeColor kRed(255, 0, 0, 255);
constexpr CascadeColor kClear(0);

// The bounding box of the pixels that differ from background.
CascadeRect inkBox(const CascadeBitmap& bitmap, CascadeColor background)
{
    // Starts empty, and a union with an empty rectangle gives the other one, so the first
    // differing pixel sets the box. A bitmap without ink returns an empty rectangle.
    CascadeRect box;
    for (uint32_t y = 0; y < bitmap.GetDims().h; ++y)
        for (uint32_t x = 0; x < bitmap.GetDims().w; ++x)
            if (bitmap.GetPixel(x, y) != background)
                box = box.Union({ int32_t(x), int32_t(y), 1, 1 });
    return box;
}

TEST(CascadeBitmap, FillAndLineStayInsideTheClip)
{
    CascadeBitmap bitmap({ 20, 10 });
    bitmap.SetClipRect({ 5, 2, 10, 6 });
    EXPECT_EQ(bitmap.GetClipRect(), CascadeRect(5, 2, 10, 6));
    // Far larger than the bitmap on each side, so only the clip decides what is filled: x 5 to 14
    // and y 2 to 7.
    bitmap.FillRect({ -100, -100, 1000, 1000 }, kRed);
    EXPECT_EQ(inkBox(bitmap, kClear), CascadeRect(5, 2, 10, 6));

    CascadeBitmap lines({ 20, 10 });
    lines.SetClipRect({ 0, 0, 10, 10 });
    lines.DrawLine({ -5, 3 }, { 50, 3 }, kRed);
    // A diagonal with y = x - 2. The clip ends at x 9, so the last pixel drawn is 9, 7, and the
    // ink is 8 rows high though the clip allows 10.
    lines.DrawLine({ 2, 0 }, { 30, 28 }, kRed);
    EXPECT_EQ(inkBox(lines, kClear), CascadeRect(0, 0, 10, 8));
    EXPECT_EQ(lines.GetPixel(9, 3), kRed);
    EXPECT_EQ(lines.GetPixel(9, 7), kRed);
    EXPECT_EQ(lines.GetPixel(10, 3), kClear);
}

TEST(CascadeBitmap, ClipIsCutToTheBitmapAndThePaintRegion)
{
    CascadeBitmap bitmap({ 100, 100 });
    bitmap.SetClipRect({ 90, 90, 50, 50 });
    EXPECT_EQ(bitmap.GetClipRect(), CascadeRect(90, 90, 10, 10));
    // Setting a paint region replaces the clip of 90, 90 with the region itself, rather than
    // intersecting two areas that do not meet.
    bitmap.SetPaintRegion({ 0, 0, 40, 40 });
    EXPECT_EQ(bitmap.GetClipRect(), CascadeRect(0, 0, 40, 40));
    // A window widening the clip cannot paint outside the region being repainted.
    bitmap.SetClipRect({ 30, 30, 50, 50 });
    EXPECT_EQ(bitmap.GetClipRect(), CascadeRect(30, 30, 10, 10));
    // An empty region lifts the limit, so the same clip request now gets its full 50 x 50.
    bitmap.SetPaintRegion({});
    bitmap.SetClipRect({ 30, 30, 50, 50 });
    EXPECT_EQ(bitmap.GetClipRect(), CascadeRect(30, 30, 50, 50));
}

TEST(CascadeBitmap, FillReplacesAlphaAndTextBlendsOver)
{
    CascadeBitmap bitmap({ 4, 1 });
    bitmap.FillRect({ 0, 0, 4, 1 }, CascadeColor(100, 100, 200, 127));
    // A fill with a clear colour erases. Were it blended like text, it would leave the blue
    // unchanged, and a window could not cut a hole for the video.
    bitmap.FillRect({ 1, 0, 1, 1 }, kClear);
    EXPECT_EQ(bitmap.GetPixel(0, 0), CascadeColor(100, 100, 200, 127));
    EXPECT_EQ(bitmap.GetPixel(1, 0), kClear);

    CascadeBitmap white({ 1, 1 });
    white.FillRect({ 0, 0, 1, 1 }, CascadeColor(255, 255, 255, 127));
    // Alpha is 127 + 127 * 128 / 255, about 191. Red is weighted by each layer's share of that:
    // (255 * 127 + 100 * 63.75) / 190.75, about 203; blue with 200 in place of 100 gives about
    // 237.
    bitmap.DrawBitmap(white, { 0, 0 });
    // Half-transparent white over half-transparent blue: alpha 191, colour between the two.
    const CascadeColor blended = bitmap.GetPixel(0, 0);
    EXPECT_NEAR(blended.Alpha(), 191, 1);
    EXPECT_NEAR(blended.Red(), 203, 1);
    EXPECT_NEAR(blended.Blue(), 237, 1);
}

// One placement value and where the text should then lie; a direction that is not centred is
// expected at the left or top edge.
struct PlacementCase {
    uint32_t placement;
    bool bCentredAcross;
    bool bCentredDown;
};

// A readable, stable name for the case in test lists.
void PrintTo(const PlacementCase& c, std::ostream* os)
{
    *os << "placement " << c.placement;
}

class CascadeBitmapText : public testing::TestWithParam<PlacementCase> { };

TEST_P(CascadeBitmapText, PlacesTextInTheRectangle)
{
    const PlacementCase& c = GetParam();
    const CascadeFont font(CascadeFont::Attributes("univercb", kNormal, 22));
    const CascadeRect rect(10, 10, 200, 60);
    CascadeBitmap bitmap({ 220, 80 });
    bitmap.DrawTextInRect(font, rect, "Shift", kRed, c.placement);
    const CascadeRect ink = inkBox(bitmap, kClear);
    // Without ink the margins below would mean nothing, so the test stops here.
    ASSERT_FALSE(ink.IsEmpty());
    const int64_t leftMargin = ink.x - rect.x;
    const int64_t rightMargin = rect.Right() - ink.Right();
    const int64_t topMargin = ink.y - rect.y;
    const int64_t bottomMargin = rect.Bottom() - ink.Bottom();
    if (c.bCentredAcross)
        EXPECT_NEAR(leftMargin, rightMargin, 3);
    else
        EXPECT_LE(leftMargin, 3);
    // The vertical tolerance is wider because the ink is measured, not the line: "Shift" has no
    // descenders, so its ink need not lie in the middle of the line's height.
    if (c.bCentredDown)
        EXPECT_NEAR(topMargin, bottomMargin, 6);
    else
        EXPECT_LE(topMargin, 8);
}

INSTANTIATE_TEST_SUITE_P(Placements, CascadeBitmapText,
    testing::Values(PlacementCase { 0, false, false }, // top-left
        PlacementCase { 1, false, true }, // left-aligned, vertically centred
        PlacementCase { 3, true, true })); // centred both ways

TEST(CascadeBitmap, TextIsCutToItsRectangleAndTheClip)
{
    const CascadeFont font(CascadeFont::Attributes("system", kNormal, 40));
    CascadeBitmap bitmap({ 200, 100 });
    // The rectangle starts at 0 and is 30 wide, too narrow for this text at size 40, so ink past x
    // 29 would mean that the text was not cut.
    bitmap.DrawTextInRect(font, { 0, 0, 30, 100 }, "Wide text", kRed, 1);
    EXPECT_LE(inkBox(bitmap, kClear).Right(), 30);

    CascadeBitmap clipped({ 200, 100 });
    clipped.SetClipRect({ 0, 0, 200, 20 });
    clipped.DrawTextAt({ 0, 0 }, "Wide text", font, kRed, 0);
    EXPECT_LE(inkBox(clipped, kClear).Bottom(), 20);
}

// The outline is the text's shape grown by its width each way, under the text, and cut to the
// rectangle grown as much.
TEST(CascadeBitmap, OutlinedTextGrowsByTheOutlineAndStaysNearItsRectangle)
{
    const CascadeFont font(CascadeFont::Attributes("univercb", kNormal, 22));
    constexpr CascadeColor kBlack(0, 0, 0, 255);
    CascadeBitmap plain({ 220, 80 });
    plain.DrawTextInRect(font, { 10, 10, 200, 60 }, "Shift", kRed, 3);
    CascadeBitmap outlined({ 220, 80 });
    outlined.DrawOutlinedTextInRect(font, { 10, 10, 200, 60 }, "Shift", kRed, kBlack, 2, 3);
    // The expected box comes from the same text drawn plain. Insetting by -2 moves each edge out
    // by 2, making the box 4 wider and 4 higher.
    CascadeRect grown = inkBox(plain, kClear);
    grown.InsetRect(-2, -2);
    EXPECT_EQ(inkBox(outlined, kClear), grown);
    // Where the text covers fully, the text is on top.
    for (uint32_t y = 0; y < 80; ++y)
        for (uint32_t x = 0; x < 220; ++x)
            if (plain.GetPixel(x, y) == kRed) {
                // Only pixels that are pure red in the plain picture are compared. Partly covered
                // edge pixels let the outline show through and rightly differ.
                ASSERT_EQ(outlined.GetPixel(x, y), kRed) << x << ", " << y;
            }

    CascadeBitmap cut({ 200, 100 });
    cut.DrawOutlinedTextInRect(font, { 10, 10, 30, 60 }, "Wide text", kRed, kBlack, 2, 1);
    // The rectangle ends at 10 + 30 = 40, and the outline may reach 2 further.
    EXPECT_LE(inkBox(cut, kClear).Right(), 42);
}

// Scaling keeps flat colours flat, blends across an edge, and lends a transparent pixel's
// colour to nothing.
TEST(CascadeBitmap, ScaledResamplesWithoutDarkFringes)
{
    CascadeBitmap picture({ 4, 2 });
    const CascadeColor white(255, 255, 255, 255);
    for (uint32_t y = 0; y < 2; ++y) {
        picture.FillRect({ 0, int32_t(y), 2, 1 }, white);
        picture.FillRect({ 2, int32_t(y), 2, 1 }, CascadeColor(0, 0, 0, 0));
    }
    EXPECT_EQ(picture.Scaled({ 4, 2 }).GetPixel(1, 0), white) << "its own size: the same";
    const CascadeBitmap wider = picture.Scaled({ 8, 4 });
    EXPECT_EQ(wider.GetDims(), CascadeDims(8, 4));
    EXPECT_EQ(wider.GetPixel(0, 0), white);
    EXPECT_EQ(wider.GetPixel(7, 3).Alpha(), 0);
    // At the edge: half covered, and still white where it shows.
    const CascadeColor edge = wider.GetPixel(4, 1);
    EXPECT_GT(edge.Alpha(), 0);
    EXPECT_LT(edge.Alpha(), 255);
    EXPECT_EQ(edge.Red(), 255);
    EXPECT_EQ(wider.GetInkBounds({ 0, 0, 8, 4 }).IsEmpty(), false);
}

TEST(CascadeBitmap, LoadsTheSpinnerImagesAndRoundTripsAPng)
{
    CascadeFile file;
    file.SetName("/usr/local/cascade/graphics/common/spinner-wide-normal.png");
    ASSERT_TRUE(file.Open("r"));
    CascadeBitmap spinner;
    ASSERT_TRUE(spinner.CreateFromFile(file, 2));
    EXPECT_EQ(spinner.GetDims(), CascadeDims(429, 63));
    EXPECT_EQ(spinner.GetPixel(0, 0).Alpha(), 0); // rounded corner
    // The middle of the 429 x 63 picture, which is partly transparent; a loader that dropped alpha
    // would give 255.
    EXPECT_EQ(spinner.GetPixel(214, 31).Alpha(), 230);

    // Removed with its contents only at the end of the test, so the copy can still be read back
    // below.
    ScratchDir folder;
    const std::string path = folder.file("copy.png");
    ASSERT_TRUE(spinner.SavePng(path));
    CascadeFile copyFile;
    copyFile.SetName(path.c_str());
    ASSERT_TRUE(copyFile.Open("rb"));
    CascadeBitmap copy;
    ASSERT_TRUE(copy.CreateFromFile(copyFile, 2));
    EXPECT_EQ(copy.GetDims(), spinner.GetDims());
    // ASSERT stops at the first difference; EXPECT could report up to 27027 of them. Colour and
    // alpha must both survive the trip unchanged.
    for (uint32_t y = 0; y < 63; ++y)
        for (uint32_t x = 0; x < 429; ++x)
            ASSERT_EQ(copy.GetPixel(x, y), spinner.GetPixel(x, y)) << x << "," << y;
}

TEST(CascadeBitmap, RefusesFilesThatAreNotPictures)
{
    CascadeFile file;
    file.SetName("/usr/local/cascade/fonts/fonts.conf");
    // The file does open, so the refusal that follows comes from its contents. The bitmap must
    // then keep the size it had.
    ASSERT_TRUE(file.Open("r"));
    CascadeBitmap bitmap({ 3, 3 });
    EXPECT_FALSE(bitmap.CreateFromFile(file, 2));
    EXPECT_EQ(bitmap.GetDims(), CascadeDims(3, 3));

    CascadeFile closed;
    EXPECT_FALSE(bitmap.CreateFromFile(closed, 2));
}

// Whether GetInkBounds knows of every pixel that shows (alpha above 0), tile by tile.
bool inkCoversWhatShows(const CascadeBitmap& bitmap)
{
    for (uint32_t y = 0; y < bitmap.GetDims().h; ++y)
        for (uint32_t x = 0; x < bitmap.GetDims().w; ++x)
            if (bitmap.GetPixel(x, y).Alpha() != 0
                && bitmap.GetInkBounds({ int32_t(x), int32_t(y), 1, 1 }).IsEmpty())
                return false;
    return true;
}

TEST(CascadeBitmap, InkBoundsFollowPaintingAsAWindowComesAndGoes)
{
    // 32-pixel tiles: a 200 x 100 plane is 7 x 4 of them.
    const CascadeRect all(0, 0, 200, 100);
    CascadeBitmap plane({ 200, 100 });
    EXPECT_TRUE(plane.GetInkBounds(all).IsEmpty());

    // A notice over the hole, repainted in its region: the hole's fill, then the notice.
    plane.FillRect(all, kClear);
    plane.SetPaintRegion({ 40, 40, 50, 20 });
    plane.FillRect(all, kClear);
    plane.FillRect({ 40, 40, 50, 20 }, CascadeColor(0, 0, 128, 160));
    plane.SetPaintRegion({});
    EXPECT_TRUE(inkCoversWhatShows(plane));
    EXPECT_EQ(plane.GetInkBounds(all), CascadeRect(32, 32, 64, 32));
    EXPECT_EQ(plane.GetInkBounds({ 0, 0, 45, 45 }), CascadeRect(32, 32, 13, 13));
    EXPECT_TRUE(plane.GetInkBounds({ 100, 0, 100, 100 }).IsEmpty());

    // The notice goes: its region, which cuts its tiles only in part, is the hole again.
    plane.SetPaintRegion({ 40, 40, 50, 20 });
    plane.FillRect(all, kClear);
    plane.SetPaintRegion({});
    EXPECT_TRUE(plane.GetInkBounds(all).IsEmpty());

    // A transparent fill over part of a tile that still shows elsewhere keeps it.
    plane.FillRect({ 40, 40, 10, 10 }, kRed);
    plane.FillRect({ 45, 45, 20, 20 }, kClear);
    EXPECT_EQ(plane.GetInkBounds(all), CascadeRect(32, 32, 32, 32));
    EXPECT_TRUE(inkCoversWhatShows(plane));
}

TEST(CascadeBitmap, InkBoundsFollowLinesTextBitmapsAndRawPixels)
{
    const CascadeRect all(0, 0, 200, 100);
    CascadeBitmap lines({ 200, 100 });
    lines.DrawLine({ 0, 0 }, { 199, 99 }, kRed);
    EXPECT_TRUE(inkCoversWhatShows(lines));
    EXPECT_TRUE(lines.GetInkBounds({ 150, 0, 50, 30 }).IsEmpty()); // the corner it misses

    CascadeBitmap text({ 200, 100 });
    text.DrawTextAt(
        { 10, 10 }, "Ink", CascadeFont(CascadeFont::Attributes("system", kNormal, 20)), kRed, 0);
    EXPECT_TRUE(inkCoversWhatShows(text));
    EXPECT_FALSE(text.GetInkBounds(all).IsEmpty());
    EXPECT_TRUE(text.GetInkBounds({ 100, 50, 100, 50 }).IsEmpty());

    // A bitmap that shows only in its bottom-right corner marks only what that covers.
    CascadeBitmap pointer({ 64, 64 });
    pointer.FillRect({ 40, 40, 24, 24 }, kRed);
    CascadeBitmap plane({ 200, 100 });
    plane.DrawBitmap(pointer, { 0, 0 });
    EXPECT_EQ(plane.GetInkBounds(all), CascadeRect(32, 32, 32, 32));

    // Pixels written by hand may be anything.
    CascadeBitmap raw({ 200, 100 });
    raw.GetPixels()[0] = kRed.rgba;
    EXPECT_EQ(raw.GetInkBounds(all), all);
    raw.FillRect(all, kClear);
    EXPECT_TRUE(raw.GetInkBounds(all).IsEmpty());
}

} // namespace
