// The SDL backend in full screen (the platform setting) on a display of another shape: the
// output is letterboxed into the display, and a screenshot is the output at its own size.
#include "CascadeApp.h"
#include "CascadeBitmap.h"
#include "CascadeFile.h"
#include "CascadeWindow.h"
#include "HeadlessBackend.h"
#include "SdlBackend.h"
#include "scratch_dir.h"
#include "x_display.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

// Last: Xlib defines macros (None, Bool) that clash with names in the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using namespace std::chrono_literals;

constexpr CascadeColor kRed(255, 0, 0, 255);

class RedScreen : public CascadeWindow {
public:
    void OnPaint(CascadeBitmap& bitmap) override
    {
        bitmap.FillRect(GetRectAbsolute(), kRed);
        bitmap.FillRect({ 0, 0, 72, 48 }, CascadeColor(0, 255, 0, 255));
    }
};

class RedApp : public CascadeApp {
public:
    RedScreen screen;
    void OnAppInit() override
    {
        screen.SetRectAbsolute({ 0, 0, 720, 480 });
        screen.Materialize(kAppNormal);
    }
};

// The red channel of one screen row, read from the X server. (xwd writes the screen in a
// 24-bit format while a full-screen window is up, so the row is read with Xlib instead.)
std::vector<uint32_t> redRow(const std::string& displayName, int y)
{
    Display* x = XOpenDisplay(displayName.c_str());
    if (x == nullptr)
        return {};
    const int width = DisplayWidth(x, DefaultScreen(x));
    XImage* image
        = XGetImage(x, DefaultRootWindow(x), 0, y, unsigned(width), 1, AllPlanes, ZPixmap);
    std::vector<uint32_t> reds;
    for (int column = 0; image != nullptr && column < width; ++column)
        reds.push_back(uint32_t(
            (XGetPixel(image, column, 0) & image->red_mask) >> __builtin_ctzl(image->red_mask)));
    if (image != nullptr)
        XDestroyImage(image);
    XCloseDisplay(x);
    return reds;
}

TEST(SdlBackendFullscreen, LetterboxesTheOutputAndScreenshotsItAtItsOwnSize)
{
    ScratchDir scratch;
    std::filesystem::create_directories(scratch.path() / "cascade");
    std::ofstream(scratch.file("cascade/settings.ini"))
        << "[cascade]\nfullscreen=true\noutput=720x480\n";
    setenv("XDG_CONFIG_HOME", scratch.path().c_str(), 1);
    XvfbDisplay display({ 1600, 900, 24 }, scratch.path().string());
    setenv("DISPLAY", display.name().c_str(), 1);

    RedApp app;
    SdlBackend backend;
    ASSERT_TRUE(app.Start(backend));
    // 720 x 480 scaled to the display's height is 1350 x 900, with bars of 125 pixels.
    std::vector<uint32_t> row;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    do {
        app.RunUntilIdle();
        std::this_thread::sleep_for(20ms);
        row = redRow(display.name(), 450);
    } while ((row.size() != 1600 || row[800] != 255 || row[120] != 0)
        && std::chrono::steady_clock::now() < deadline);
    ASSERT_EQ(row.size(), 1600u);
    EXPECT_EQ(row[0], 0u);
    EXPECT_EQ(row[122], 0u);
    EXPECT_EQ(row[128], 255u);
    EXPECT_EQ(row[1471], 255u);
    EXPECT_EQ(row[1478], 0u);
    EXPECT_EQ(row[1599], 0u);

    const std::string path = scratch.file("shot.png");
    ASSERT_TRUE(backend.SaveScreenshot(path));
    app.Finish();
    CascadeFile file;
    file.SetName(path.c_str());
    ASSERT_TRUE(file.Open("rb"));
    CascadeBitmap shot;
    ASSERT_TRUE(shot.CreateFromFile(file, 2));
    ASSERT_EQ(shot.GetDims(), CascadeDims(720, 480));
    EXPECT_EQ(shot.GetPixel(10, 10), CascadeColor(0, 255, 0, 255));
    EXPECT_EQ(shot.GetPixel(71, 47), CascadeColor(0, 255, 0, 255));
    EXPECT_EQ(shot.GetPixel(72, 48), kRed);
    EXPECT_EQ(shot.GetPixel(719, 479), kRed);
}

} // namespace
