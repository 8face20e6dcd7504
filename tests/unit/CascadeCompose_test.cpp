/*
 * Composes small graphics planes with and without a video plane and checks the output pixel by
 * pixel. TwoByTwo supplies a tiny RGB565 source whose plane settings each test may change before
 * composing. The video is scaled to its destination, cut to the crop rectangle and laid on black,
 * and the graphics are then blended over it by their alpha.
 */
#include "CascadeCompose.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr uint16_t kRed565 = 0xF800;
constexpr uint16_t kBlue565 = 0x001F;
constexpr CascadeColor kOpaqueBlack(0, 0, 0, 255);

// A 2 x 2 source, red on the left column and blue on the right, in rows of a 32-pixel pitch.
struct TwoByTwo {
    // The memory starts out green, a colour that no test expects, so reading past the two source
    // columns into the row padding would show. The round brackets matter: in braces the two
    // numbers would be two elements.
    std::vector<uint16_t> memory = std::vector<uint16_t>(32 * 2, 0x07E0);
    CascadeVideoPlane plane;

    TwoByTwo()
    {
        for (int row = 0; row < 2; ++row) {
            memory[row * 32 + 0] = kRed565;
            memory[row * 32 + 1] = kBlue565;
        }
        // Points into this object's own vector, so a copy of the struct would still refer to the
        // memory of the original.
        plane.pVram = reinterpret_cast<const uint8_t*>(memory.data());
        plane.source = { 2, 2 };
        plane.pitch = 32;
        // Twice the source's width and the same height: each source pixel becomes two output
        // pixels side by side, filling x 2 to 5 and y 1 to 2.
        plane.dest = { 2, 1, 4, 2 };
        plane.crop = { 0, 0, 8, 4 };
    }
};

TEST(CascadeCompose, ScalesTheVideoIntoItsDestinationAndLeavesBlackAround)
{
    TwoByTwo video;
    const CascadeBitmap graphics({ 8, 4 });
    const CascadeBitmap out = CascadeComposeOutput(graphics, &video.plane);
    const CascadeColor red(255, 0, 0, 255);
    const CascadeColor blue(0, 0, 255, 255);
    const CascadeColor expected[4][8] = {
        { kOpaqueBlack, kOpaqueBlack, kOpaqueBlack, kOpaqueBlack, kOpaqueBlack, kOpaqueBlack,
            kOpaqueBlack, kOpaqueBlack },
        { kOpaqueBlack, kOpaqueBlack, red, red, blue, blue, kOpaqueBlack, kOpaqueBlack },
        { kOpaqueBlack, kOpaqueBlack, red, red, blue, blue, kOpaqueBlack, kOpaqueBlack },
        { kOpaqueBlack, kOpaqueBlack, kOpaqueBlack, kOpaqueBlack, kOpaqueBlack, kOpaqueBlack,
            kOpaqueBlack, kOpaqueBlack },
    };
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 8; ++x)
            EXPECT_EQ(out.GetPixel(x, y), expected[y][x]) << x << "," << y;
}

TEST(CascadeCompose, CropHidesThePictureOutsideIt)
{
    TwoByTwo video;
    // The crop is in output coordinates and may reach past the 8-pixel output. The picture covers
    // x 2 to 5, so only its blue half from x 4 remains.
    video.plane.crop = { 4, 0, 8, 4 };
    const CascadeBitmap out = CascadeComposeOutput(CascadeBitmap({ 8, 4 }), &video.plane);
    EXPECT_EQ(out.GetPixel(3, 1), kOpaqueBlack);
    EXPECT_EQ(out.GetPixel(4, 1), CascadeColor(0, 0, 255, 255));
}

TEST(CascadeCompose, GraphicsPlaneBlendsOverTheVideoByItsAlpha)
{
    TwoByTwo video;
    video.plane.dest = { 0, 0, 8, 4 };
    CascadeBitmap graphics({ 8, 4 });
    graphics.FillRect({ 0, 0, 8, 4 }, CascadeColor(0)); // the main window's hole
    // The colour is not premultiplied. Over red video, 160 of 255 leaves red 255 * 95 / 255 = 95
    // and gives blue 128 * 160 / 255, about 80.
    graphics.FillRect({ 1, 0, 1, 1 }, CascadeColor(0, 0, 128, 160)); // the spinner panel
    graphics.FillRect({ 2, 0, 1, 1 }, CascadeColor(253, 253, 0, 255)); // opaque title text
    const CascadeBitmap out = CascadeComposeOutput(graphics, &video.plane);

    EXPECT_EQ(out.GetPixel(0, 0), CascadeColor(255, 0, 0, 255));
    const CascadeColor panel = out.GetPixel(1, 0);
    EXPECT_NEAR(panel.Red(), 255 * 95 / 255, 1);
    EXPECT_EQ(panel.Green(), 0);
    EXPECT_NEAR(panel.Blue(), 128 * 160 / 255, 1);
    EXPECT_EQ(panel.Alpha(), 255);
    EXPECT_EQ(out.GetPixel(2, 0), CascadeColor(253, 253, 0, 255));
}

TEST(CascadeCompose, WithoutVideoTheGraphicsLieOnBlack)
{
    CascadeBitmap graphics({ 2, 1 });
    graphics.FillRect({ 0, 0, 1, 1 }, CascadeColor(200, 100, 50, 255));
    const CascadeBitmap out = CascadeComposeOutput(graphics, nullptr);
    EXPECT_EQ(out.GetPixel(0, 0), CascadeColor(200, 100, 50, 255));
    // This pixel was never filled, so the clear graphics show the black beneath.
    EXPECT_EQ(out.GetPixel(1, 0), kOpaqueBlack);
}

} // namespace
