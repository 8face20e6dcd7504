// The pointer the viewer draws: the server's cursor shape at the pointer, scaled with the
// picture, moved by the arrow keys at once, hidden while the keyboard is up, and gone with the
// desktop.
#include "NoticeWindow.h"
#include "ServerSelection.h"
#include "rfb_stream.h"
#include "trevalo_app_harness.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

using apptest::AppHarness;
using apptest::colorNear;

constexpr Pixel kRed = 0xF800, kGreen = 0x07E0;

// A 3 x 2 shape with its hot spot at (1, 1): red, hidden, red over green, green, green.
std::string cursorUpdate()
{
    rfbtest::UpdateBuilder u;
    u.header(1, 1, 3, 2, rfbEncodingRichCursor);
    for (const Pixel p : { kRed, kGreen, kRed, kGreen, kGreen, kGreen })
        u.body().pixel(p);
    u.body().u8(0b10100000).u8(0b11100000);
    return u.message().str();
}

// The composed screen once pred holds for it, stepping the run loop meanwhile.
template<class Pred>
CascadeBitmap frameWhen(AppHarness& harness, Pred pred)
{
    CascadeBitmap frame;
    for (int i = 0; i < 2000; ++i) {
        harness.app().RunUntilIdle();
        frame = harness.backend().ComposeFrame();
        if (pred(frame))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return frame;
}

bool isRed(const CascadeBitmap& frame, int x, int y)
{
    return colorNear(frame.GetPixel(x, y), 255, 0, 0);
}

TEST(LocalPointerTest, TheShapeIsDrawnScaledAtThePointerAndFollowsTheKeys)
{
    AppHarness harness;
    testing::internal::CaptureStdout();
    // 640 x 360 on a 1280 x 720 output: every shape pixel becomes 2 x 2, and the pointer
    // starts at (320, 180), the shape's top-left corner one pixel up and left of it.
    harness.startConnected(640, 360);
    harness.waitUntilUpdating();
    harness.server().send(cursorUpdate());
    const CascadeBitmap first = frameWhen(harness, [](auto& f) { return isRed(f, 638, 358); });
    EXPECT_TRUE(isRed(first, 638, 358));
    EXPECT_TRUE(isRed(first, 639, 359));
    EXPECT_FALSE(isRed(first, 640, 358)) << "the mask hides the second pixel";
    EXPECT_TRUE(colorNear(first.GetPixel(640, 360), 0, 255, 0));
    EXPECT_TRUE(isRed(first, 642, 358));

    harness.advanceClock(1000);
    harness.press(kRemoteRight);
    const CascadeBitmap moved = harness.backend().ComposeFrame();
    EXPECT_TRUE(isRed(moved, 640, 358));
    EXPECT_FALSE(isRed(moved, 638, 358));

    harness.press(kRemoteKeyboard);
    EXPECT_FALSE(isRed(harness.backend().ComposeFrame(), 640, 358)) << "hidden under the keyboard";
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(harness.finish(), 0);
}

// A server without a cursor of its own (an X server with no window manager) sends an empty
// shape: the viewer's own arrow stands for it, its black tip at the pointer.
TEST(LocalPointerTest, AnEmptyShapeShowsAnArrow)
{
    AppHarness harness;
    testing::internal::CaptureStdout();
    harness.startConnected(640, 360);
    harness.waitUntilUpdating();
    rfbtest::UpdateBuilder empty;
    empty.header(0, 0, 0, 0, rfbEncodingRichCursor);
    harness.server().send(empty.message().str());
    const auto white = [](const CascadeBitmap& f, int x, int y) {
        return colorNear(f.GetPixel(x, y), 255, 255, 255);
    };
    // Scaled by 2: the tip at (640, 360), white inside from the third row.
    const CascadeBitmap frame = frameWhen(harness, [&](auto& f) { return white(f, 642, 364); });
    EXPECT_TRUE(colorNear(frame.GetPixel(640, 360), 0, 0, 0));
    EXPECT_TRUE(white(frame, 642, 364));
    EXPECT_TRUE(white(frame, 643, 370));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(harness.finish(), 0);
}

// A desktop given up for the picker takes its pointer with it.
TEST(LocalPointerTest, TheShapeGoesWithTheDesktop)
{
    AppHarness harness;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    harness.startConnected(640, 360);
    harness.waitUntilUpdating();
    harness.server().send(cursorUpdate());
    EXPECT_TRUE(isRed(frameWhen(harness, [](auto& f) { return isRed(f, 638, 358); }), 638, 358));
    harness.dropServer();
    const NoticeWindow& notice = harness.notice();
    frameWhen(harness, [&](auto&) { return notice.IsShown(); });
    harness.press(kRemoteBack);
    ASSERT_TRUE(harness.picker().IsActiveFocus());
    EXPECT_FALSE(isRed(harness.backend().ComposeFrame(), 638, 358));
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(harness.finish(), 0);
}

} // namespace
