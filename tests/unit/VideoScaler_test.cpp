/*
 * Checks the hardware scaler wrapper by itself, with no window or server. A parameterised test
 * covers the row pitch chosen for a source size, and the others cover opening, call order and
 * release. The order that leads to a picture is Open, SetSourceWindow, AllocateScalerVRAM,
 * SetSourceVRAM, SetDestWindow, Show. What is on screen is read back through
 * CascadeShownVideoPlane, which gives null when nothing is shown.
 */
#include "CascadeVideoPlane.h"
#include "VideoScaler.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

struct PitchCase {
    CascadeDims source;
    bool bAccepted;
    // In pixels, not bytes; 0 for a refused size.
    unsigned long pitch;
};

// A readable, stable name for the case in test lists.
void PrintTo(const PitchCase& c, std::ostream* os)
{
    *os << c.source.w << "x" << c.source.h;
}

class VideoScalerPitch : public testing::TestWithParam<PitchCase> { };

TEST_P(VideoScalerPitch, RoundsTheWidthUpToThirtyTwoPixelsWithinTheHardwareLimits)
{
    const PitchCase& c = GetParam();
    VideoScaler scaler;
    ASSERT_TRUE(scaler.Open(kColorFormatRGB565));
    unsigned long pitch = 0;
    EXPECT_EQ(scaler.SetSourceWindow(c.source, pitch), c.bAccepted);
    EXPECT_EQ(pitch, c.pitch);
}

// 1366 needs 43 blocks of 32, so 1376; 800 is already 25 blocks and stays. Both sides may be 1 to
// 4096, and each limit is tried on width and height separately.
INSTANTIATE_TEST_SUITE_P(Sizes, VideoScalerPitch,
    testing::Values(PitchCase { { 1, 1 }, true, 32 }, PitchCase { { 32, 10 }, true, 32 },
        PitchCase { { 33, 10 }, true, 64 }, PitchCase { { 800, 600 }, true, 800 },
        PitchCase { { 1000, 700 }, true, 1024 }, PitchCase { { 1366, 768 }, true, 1376 },
        PitchCase { { 4096, 4096 }, true, 4096 }, PitchCase { { 0, 600 }, false, 0 },
        PitchCase { { 800, 0 }, false, 0 }, PitchCase { { 4097, 10 }, false, 0 },
        PitchCase { { 10, 4097 }, false, 0 }));

TEST(VideoScaler, OnlyRgb565Opens)
{
    VideoScaler scaler;
    EXPECT_FALSE(scaler.Open(static_cast<ScalerColorFormat>(1)));
    EXPECT_FALSE(scaler.IsOpen());
    EXPECT_TRUE(scaler.Open(kColorFormatRGB565));
    EXPECT_TRUE(scaler.IsOpen());
    // A second Open is refused while the scaler is open, and the first stays in force.
    EXPECT_FALSE(scaler.Open(kColorFormatRGB565));
    EXPECT_TRUE(scaler.Close());
    EXPECT_FALSE(scaler.IsOpen());
    EXPECT_FALSE(scaler.Close());
}

TEST(VideoScaler, CallsOutOfOrderFailAndChangeNothing)
{
    VideoScaler scaler;
    unsigned long pitch = 0;
    // 1024x768 scaled to 720 rows is 960 wide, which leaves 160 on either side of 1280.
    const CascadeRect dest(160, 0, 960, 720);
    EXPECT_FALSE(scaler.SetSourceWindow({ 1024, 768 }, pitch));
    EXPECT_EQ(scaler.AllocateScalerVRAM(1024 * 768 * 2), nullptr);
    EXPECT_FALSE(scaler.SetDestWindow(dest, false));
    EXPECT_FALSE(scaler.SetCropWindow(dest));
    EXPECT_FALSE(scaler.Show(kBlendModeAdd));

    ASSERT_TRUE(scaler.Open(kColorFormatRGB565));
    EXPECT_FALSE(scaler.Show(kBlendModeAdd)); // no source yet
    ASSERT_TRUE(scaler.SetSourceWindow({ 1024, 768 }, pitch));
    EXPECT_EQ(scaler.AllocateScalerVRAM(0), nullptr);
    // One row more than the largest source, 4096 x 4096 at 2 bytes a pixel.
    EXPECT_EQ(scaler.AllocateScalerVRAM(4097ul * 4096 * 2), nullptr);
    unsigned char* small = scaler.AllocateScalerVRAM(1024 * 767 * 2);
    ASSERT_NE(small, nullptr);
    // The source needs 1024 * 768 * 2 = 1572864 bytes; this block is 2048 short.
    EXPECT_FALSE(scaler.SetSourceVRAM(small)); // one row short
    unsigned char foreign[16];
    EXPECT_FALSE(scaler.SetSourceVRAM(foreign));
    EXPECT_FALSE(scaler.FreeScalerVRAM(foreign));

    unsigned char* vram = scaler.AllocateScalerVRAM(768 * pitch * 2);
    ASSERT_NE(vram, nullptr);
    // The memory arrives zeroed, checked at its last byte.
    EXPECT_EQ(vram[768 * pitch * 2 - 1], 0);
    ASSERT_TRUE(scaler.SetSourceVRAM(vram));
    EXPECT_FALSE(scaler.Show(kBlendModeAdd)); // no destination yet
    EXPECT_FALSE(scaler.SetDestWindow({ 0, 0, 0, 720 }, false));
    ASSERT_TRUE(scaler.SetDestWindow(dest, false));
    ASSERT_TRUE(scaler.SetCropWindow(dest));
    ASSERT_TRUE(scaler.Show(kBlendModeAdd));
    ASSERT_NE(CascadeShownVideoPlane(), nullptr);
    EXPECT_EQ(CascadeShownVideoPlane()->pVram, vram);
    EXPECT_EQ(CascadeShownVideoPlane()->pitch, 1024u);
    EXPECT_EQ(CascadeShownVideoPlane()->dest, dest);

    // The application's release orders: free then close, or close then free.
    EXPECT_TRUE(scaler.FreeScalerVRAM(vram));
    // Freeing the memory on show also takes the picture down, so no plane is left pointing at it.
    EXPECT_EQ(CascadeShownVideoPlane(), nullptr);
    EXPECT_FALSE(scaler.FreeScalerVRAM(vram));
    EXPECT_TRUE(scaler.Close());
    // Memory outlives Close and must still be freed afterwards.
    EXPECT_TRUE(scaler.FreeScalerVRAM(small));
}

TEST(VideoScaler, ClosingHidesThePicture)
{
    VideoScaler scaler;
    unsigned long pitch = 0;
    ASSERT_TRUE(scaler.Open(kColorFormatRGB565));
    ASSERT_TRUE(scaler.SetSourceWindow({ 64, 64 }, pitch));
    // 64 is a multiple of 32, so pitch equals width here. No crop window is set: Show does not
    // need one.
    unsigned char* vram = scaler.AllocateScalerVRAM(64 * 64 * 2);
    ASSERT_TRUE(scaler.SetSourceVRAM(vram));
    ASSERT_TRUE(scaler.SetDestWindow({ 0, 0, 64, 64 }, false));
    ASSERT_TRUE(scaler.Show(kBlendModeAdd));
    EXPECT_TRUE(scaler.IsShown());
    EXPECT_TRUE(scaler.Close());
    EXPECT_FALSE(scaler.IsShown());
    EXPECT_EQ(CascadeShownVideoPlane(), nullptr);
    EXPECT_TRUE(scaler.FreeScalerVRAM(vram));
}

} // namespace
