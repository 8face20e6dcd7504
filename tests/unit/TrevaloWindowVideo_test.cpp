// The video surface: the scaler set up for the remote framebuffer, and its failure.
#include "CascadeVideoPlane.h"
#include "ScalerGeometry.h"
#include "fbgl.h"
#include "trevalo_app_harness.h"

#include <algorithm>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <ostream>

namespace {

using apptest::AppHarness;
using apptest::pointerEvent;
using testing::HasSubstr;

struct SurfaceCase {
    unsigned long outputIndex; // CascadeScreen resolution: 0 720x480, 1 1280x720
    uint16_t width, height;
    uint32_t pitch;
    CascadeRect dest;
};

// A readable, stable name for the case in test lists.
void PrintTo(const SurfaceCase& c, std::ostream* os)
{
    *os << "output " << c.outputIndex << ", desktop " << c.width << "x" << c.height;
}

class VideoSurfaceTest : public testing::TestWithParam<SurfaceCase> {
protected:
    void TearDown() override { CascadeScreen::SelectOutputResolution(1); }
};

TEST_P(VideoSurfaceTest, ShowsTheDesktopScaledToFitAndCentred)
{
    const SurfaceCase& c = GetParam();
    ASSERT_TRUE(CascadeScreen::SelectOutputResolution(c.outputIndex));
    AppHarness harness;
    testing::internal::CaptureStdout();
    harness.startConnected(c.width, c.height);
    const std::string out = testing::internal::GetCapturedStdout();

    EXPECT_THAT(out,
        HasSubstr("dims: " + std::to_string(c.width) + " x " + std::to_string(c.height) + "\n"));
    EXPECT_THAT(out, HasSubstr("Setup video scaler OK\n"));
    const CascadeVideoPlane* plane = CascadeShownVideoPlane();
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(plane->source, CascadeDims(c.width, c.height));
    EXPECT_EQ(plane->pitch, c.pitch);
    EXPECT_EQ(global_framebuffer.v_xsize, int(c.pitch));
    EXPECT_EQ(plane->dest, c.dest);
    EXPECT_EQ(plane->crop, c.dest);
    // Until the first update the whole memory, padding included, is one even colour.
    const size_t bytes = size_t(c.height) * c.pitch * 2;
    EXPECT_TRUE(
        std::all_of(plane->pVram, plane->pVram + bytes, [](uint8_t b) { return b == 0x88; }));
    // The pointer starts at the centre, an odd side's remainder dropped.
    EXPECT_EQ(
        harness.takeInputEvents(), std::vector { pointerEvent(c.width / 2, c.height / 2, 0) });
}

INSTANTIATE_TEST_SUITE_P(Cases, VideoSurfaceTest,
    testing::Values(SurfaceCase { 1, 1024, 768, 1024, { 160, 0, 960, 720 } },
        SurfaceCase { 0, 800, 600, 800, { 40, 0, 640, 480 } },
        // A pitch wider than the framebuffer: memory, clearing and the engine use the pitch.
        SurfaceCase { 1, 1003, 701, 1024, fitToScaleRect({ 1003, 701 }, { 0, 0, 1280, 720 }) }));

TEST(VideoSurfaceFailureTest, FailedSetupEndsWithItsMessageAndStatusOne)
{
    constexpr uint16_t kOver = VideoScaler::kMaxSourceSide + 1;
    struct Case {
        uint16_t width, height;
        std::string sizes;
    };
    for (const Case& c : std::vector<Case> {
             { kOver, 48, "4097 x 48" }, { 48, kOver, "48 x 4097" }, { 0, 48, "0 x 48" } }) {
        AppHarness harness;
        testing::internal::CaptureStderr();
        // No scaler source has this size: the set-up fails after the pointer has been placed.
        harness.startConnected(c.width, c.height);
        EXPECT_THAT(testing::internal::GetCapturedStderr(),
            HasSubstr("Could not set up the video scaler: the server's framebuffer is " + c.sizes
                + " pixels; the scaler shows 1 x 1 up to 4096 x 4096\n"));

        EXPECT_TRUE(harness.app().IsTerminating());
        EXPECT_EQ(CascadeShownVideoPlane(), nullptr);
        EXPECT_EQ(
            harness.takeInputEvents(), std::vector { pointerEvent(c.width / 2, c.height / 2, 0) });
        // No thread ran: nothing but that pointer event and the marker came after the set-up.
        EXPECT_EQ(harness.server().received().size(), 13u + 6 + 8);
        EXPECT_EQ(harness.finish(), 1);
    }
}

} // namespace
