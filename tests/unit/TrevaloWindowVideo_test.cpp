// The video surface: the scaler set up for the remote framebuffer, and its failure.
#include "CascadeVideoPlane.h"
#include "ScalerGeometry.h"
#include "ServerSelection.h"
#include "rfb_stream.h"
#include "trevalo_app_harness.h"

#include <algorithm>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <ostream>
#include <thread>

namespace {

using apptest::AppHarness;
using apptest::decodeInputEvents;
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
    EXPECT_EQ(harness.window().shownFramebuffer().v_xsize, int(c.pitch));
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

// A desktop larger than the scaler takes: the connection goes and a notice gives both sizes; it
// leads to the picker like every failure. One of no pixels ends the program with status 1.
TEST(VideoSurfaceFailureTest, ASizeTheScalerCannotTakeIsSaidWithBothSizes)
{
    constexpr uint16_t kOver = VideoScaler::kMaxSourceSide + 1;
    struct Case {
        uint16_t width, height;
        std::string sizes;
        bool tooLarge;
    };
    for (const Case& c : std::vector<Case> { { kOver, 48, "4097 x 48", true },
             { 48, kOver, "48 x 4097", true }, { 0, 48, "0 x 48", false } }) {
        SCOPED_TRACE(c.sizes);
        AppHarness harness;
        testing::internal::CaptureStderr();
        // No scaler source has this size: the set-up fails after the pointer has been placed.
        harness.startConnected(c.width, c.height);
        EXPECT_THAT(testing::internal::GetCapturedStderr(),
            HasSubstr("Could not set up the video scaler: the server's framebuffer is " + c.sizes
                + " pixels; the scaler shows 1 x 1 up to 4096 x 4096\n"));
        EXPECT_EQ(CascadeShownVideoPlane(), nullptr);
        const std::vector placed { pointerEvent(c.width / 2, c.height / 2, 0) };
        if (!c.tooLarge) {
            EXPECT_TRUE(harness.app().IsTerminating());
            EXPECT_EQ(harness.takeInputEvents(), placed);
            // No thread ran: nothing but that pointer event and the marker came after the set-up.
            EXPECT_EQ(harness.server().received().size(), 13u + 6 + 8);
            EXPECT_EQ(harness.finish(), 1);
            continue;
        }
        EXPECT_FALSE(harness.app().IsTerminating());
        EXPECT_TRUE(harness.server().waitForClientClose());
        // No thread ran: nothing but that pointer event came after the set-up.
        EXPECT_EQ(decodeInputEvents(harness.server().received()), placed);
        const NoticeWindow& notice = harness.notice();
        EXPECT_TRUE(notice.IsActiveFocus());
        EXPECT_THAT(notice.GetContent().text.str(), HasSubstr(c.sizes));
        EXPECT_THAT(notice.GetContent().text.str(), HasSubstr("4096 x 4096"));
        harness.press(kRemoteBack);
        EXPECT_TRUE(harness.picker().IsActiveFocus());
        EXPECT_EQ(harness.finish(), 0);
    }
}

// Steps the run loop until pred holds or a few seconds have passed.
template<class Pred>
bool runUntil(AppHarness& harness, Pred pred)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!pred() && std::chrono::steady_clock::now() < deadline) {
        harness.app().RunUntilIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return pred();
}

// A FramebufferUpdate with one DesktopSize rectangle.
std::string desktopSize(int width, int height)
{
    return rfbtest::UpdateBuilder()
        .header(0, 0, width, height, rfbEncodingNewFBSize)
        .message()
        .str();
}

TEST(VideoSurfaceResizeTest, ANewDesktopSizeIsShownScaledAndCentredAndAskedForWhole)
{
    AppHarness harness;
    testing::internal::CaptureStdout();
    harness.startConnected(1280, 720);
    harness.waitUntilUpdating();
    harness.takeInputEvents();
    harness.server().send(desktopSize(320, 200));
    const CascadeVideoPlane* plane = nullptr;
    ASSERT_TRUE(runUntil(harness, [&] {
        plane = CascadeShownVideoPlane();
        return plane && plane->source == CascadeDims(320, 200);
    }));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(plane->pitch, 320u);
    EXPECT_EQ(plane->dest, CascadeRect(64, 0, 1152, 720));
    EXPECT_EQ(plane->crop, plane->dest);
    EXPECT_EQ(harness.controller().session()->getWidth(), 320u);
    // The pointer, at the old centre, is kept inside the new desktop.
    harness.press(kRemoteUp);
    EXPECT_EQ(harness.takeInputEvents(), std::vector { pointerEvent(319, 198, 0) });
    // The whole new picture was asked for, not only its changes.
    const std::string wholeRequest("\x03\x00\x00\x00\x00\x00\x01\x40\x00\xc8", 10);
    EXPECT_THAT(harness.server().received(), HasSubstr(wholeRequest));
    EXPECT_EQ(harness.finish(), 0);
}

TEST(VideoSurfaceResizeTest, AStopWhileASizeChangeWaitsForTheRunLoopEndsTheThread)
{
    AppHarness harness;
    testing::internal::CaptureStdout();
    harness.startConnected(64, 48);
    harness.waitUntilUpdating();
    harness.server().send(desktopSize(80, 60));
    // The thread has read the change and waits for the run loop, which is not stepped.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(harness.finish(), 0);
    testing::internal::GetCapturedStdout();
}

// As at the set-up: a size past the scaler's limit gets the notice, one of no pixels ends the
// program with status 1; either way the thread stops the orderly way, with no lost connection.
TEST(VideoSurfaceResizeTest, ASizeTheScalerCannotShowFailsAsAtTheSetup)
{
    for (const CascadeDims size :
        { CascadeDims(0, 0), CascadeDims(VideoScaler::kMaxSourceSide + 1, 8) }) {
        SCOPED_TRACE(size.w);
        const bool tooLarge = size.w > VideoScaler::kMaxSourceSide;
        AppHarness harness;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        harness.startConnected(64, 48);
        harness.waitUntilUpdating();
        testing::internal::GetCapturedStderr(); // the set-up's report
        testing::internal::CaptureStderr();
        harness.server().send(desktopSize(int(size.w), int(size.h)));
        const NoticeWindow& notice = harness.notice();
        EXPECT_TRUE(runUntil(harness,
            [&] { return tooLarge ? notice.IsActiveFocus() : harness.app().IsTerminating(); }));
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Could not set up the video scaler: the server's framebuffer is "
                + std::to_string(size.w) + " x " + std::to_string(size.h)
                + " pixels; the scaler shows 1 x 1 up to 4096 x 4096\n");
        EXPECT_EQ(CascadeShownVideoPlane(), nullptr);
        if (tooLarge) {
            EXPECT_THAT(notice.GetContent().text.str(), HasSubstr("4097 x 8"));
            EXPECT_TRUE(harness.server().waitForClientClose());
            harness.press(kRemoteBack);
            EXPECT_TRUE(harness.picker().IsActiveFocus());
        }
        EXPECT_EQ(harness.finish(), tooLarge ? 0 : 1);
    }
}

} // namespace
