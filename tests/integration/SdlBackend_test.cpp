// The SDL backend in a real window under Xvfb: the picture on the X display (read back with
// xwd) must match the headless backend's composition of the same scene, also after a change
// that only part of the frame takes to the GPU, and real key events sent to the window must
// arrive as remote codes.
#include "CascadeApp.h"
#include "CascadeBitmap.h"
#include "CascadeFile.h"
#include "CascadeFont.h"
#include "CascadeRemoteKeys.h"
#include "CascadeWindow.h"
#include "HeadlessBackend.h"
#include "SdlBackend.h"
#include "VideoScaler.h"
#include "scratch_dir.h"
#include "x_display.h"
#include "xwd_capture.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>
#include <vector>

// Last: Xlib defines macros (None, Bool) that clash with names in the headers above.
#include <X11/Xlib.h>

namespace {

using namespace std::chrono_literals;

constexpr CascadeDims kSource(640, 360);
// A small change of the source where the picture shows, inside one 16-row band (rows 192 to
// 207) of what the display gathers.
constexpr CascadeRect kChange(200, 196, 24, 8);
constexpr uint64_t kBandBytes = kChange.w * 16 * 2;

// The main window's transparent hole, a translucent panel with text, and a spinner image.
class Scene : public CascadeWindow {
public:
    std::vector<unsigned long> keys;

    Scene()
    {
        SetRectAbsolute({ 0, 0, 1280, 720 });
        CascadeFile file;
        file.SetName("/usr/local/cascade/graphics/common/spinner-wide-highlight.png");
        if (file.Open("r"))
            m_spinner.CreateFromFile(file, 2);
    }
    void OnPaint(CascadeBitmap& bitmap) override
    {
        bitmap.FillRect(GetRectAbsolute(), CascadeColor(0));
        bitmap.FillRect({ 290, 530, 700, 135 }, CascadeColor(0, 0, 128, 160));
        bitmap.DrawTextAt({ 640, 540 }, "Select a Server", m_font, CascadeColor(253, 253, 0, 255),
            kTextCenterHorizontally);
        bitmap.DrawBitmap(m_spinner, { 426, 612 });
        bitmap.DrawLine({ 0, 0 }, { 1279, 719 }, CascadeColor(255, 255, 255, 200));
    }
    bool OnKeyDown(unsigned long key) override
    {
        keys.push_back(key);
        return true;
    }

private:
    CascadeFont m_font { CascadeFont::Attributes("system", kNormal, 40) };
    CascadeBitmap m_spinner;
};

// Shows the scene over a video plane of colour bars, drawn 1:1 and cropped on the left unless a
// test places it otherwise.
class SceneApp : public CascadeApp {
public:
    Scene scene;
    VideoScaler scaler;
    unsigned char* pVram = nullptr;
    unsigned long pitch = 0;
    CascadeRect dest { 320, 100, kSource.w, kSource.h };
    CascadeRect crop { 400, 0, 1280, 720 };

    // Writes a pattern (one for each seed) into area of the source and tells the scaler, as
    // the decoder does.
    void change(const CascadeRect& area, uint16_t seed)
    {
        auto* pixels = reinterpret_cast<uint16_t*>(pVram);
        for (uint32_t y = uint32_t(area.y); y < area.Bottom(); ++y)
            for (uint32_t x = uint32_t(area.x); x < area.Right(); ++x)
                pixels[y * pitch + x] = uint16_t(x * 2111 + y * 997 + seed * 40503);
        scaler.NotifySourceChanged(area);
    }

    void OnAppInit() override
    {
        scaler.Open(kColorFormatRGB565);
        scaler.SetSourceWindow(kSource, pitch);
        pVram = scaler.AllocateScalerVRAM(kSource.h * pitch * 2);
        auto* pixels = reinterpret_cast<uint16_t*>(pVram);
        for (uint32_t y = 0; y < kSource.h; ++y)
            for (uint32_t x = 0; x < kSource.w; ++x)
                pixels[y * pitch + x]
                    = uint16_t((x / 80) << 13 | (y * 63 / kSource.h) << 5 | (x + y) % 32);
        scaler.SetSourceVRAM(pVram);
        scaler.SetDestWindow(dest, false);
        scaler.SetCropWindow(crop);
        scaler.Show(kBlendModeAdd);
        scene.Materialize(kAppNormal);
        scene.SetFocus(true);
    }
    ~SceneApp() override { scaler.FreeScalerVRAM(pVram); }
};

class SdlBackendTest : public testing::Test {
protected:
    ScratchDir scratch;
    std::unique_ptr<XvfbDisplay> display;

    void SetUp() override
    {
        display = std::make_unique<XvfbDisplay>(
            ScreenGeometry { 1280, 720, 24 }, scratch.path().string());
        setenv("DISPLAY", display->name().c_str(), 1);
        setenv("XDG_CONFIG_HOME", scratch.path().c_str(), 1);
        ASSERT_EQ(chdir(scratch.path().c_str()), 0);
    }

    // Runs the loop until pred holds or a generous deadline passes.
    template<typename Pred>
    static bool pumpUntil(CascadeApp& app, Pred pred)
    {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!pred() && std::chrono::steady_clock::now() < deadline) {
            app.RunUntilIdle();
            usleep(10000);
        }
        return pred();
    }

    // The scene as the headless backend composes it, after a change with seed 1 when given.
    static CascadeBitmap headlessPicture(const CascadeRect& change = {})
    {
        SceneApp app;
        HeadlessBackend backend;
        EXPECT_TRUE(app.Start(backend));
        app.RunUntilIdle();
        if (!change.IsEmpty()) {
            app.change(change, 1);
            app.RunUntilIdle();
        }
        CascadeBitmap picture = backend.ComposeFrame();
        app.Finish();
        return picture;
    }

    // Pumps the loop until the display shows expected; false, with the count, when it does not.
    testing::AssertionResult showsInTime(CascadeApp& app, const CascadeBitmap& expected)
    {
        XwdImage screen;
        if (pumpUntil(app, [&] {
                screen = captureDisplay(display->name());
                return differences(screen, expected) == 0;
            }))
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << differences(screen, expected) << " pixels differ";
    }

    // Whether two colours differ by more than blending and widening 5-6-5 pixels may round.
    static bool differ(CascadeColor got, CascadeColor want)
    {
        return std::abs(got.Red() - want.Red()) > 2 || std::abs(got.Green() - want.Green()) > 2
            || std::abs(got.Blue() - want.Blue()) > 2;
    }

    static uint8_t channel(uint32_t pixel, uint32_t mask)
    {
        return uint8_t((pixel & mask) >> __builtin_ctz(mask));
    }

    static int differences(const XwdImage& screen, const CascadeBitmap& expected)
    {
        int count = 0;
        for (uint32_t y = 0; y < expected.GetDims().h; ++y) {
            for (uint32_t x = 0; x < expected.GetDims().w; ++x) {
                const uint32_t pixel = screen.pixels[size_t(y) * screen.width + x];
                const CascadeColor got(channel(pixel, screen.redMask),
                    channel(pixel, screen.greenMask), channel(pixel, screen.blueMask), 255);
                count += differ(got, expected.GetPixel(x, y));
            }
        }
        return count;
    }

    static int differences(const CascadeBitmap& got, const CascadeBitmap& expected)
    {
        int count = 0;
        for (uint32_t y = 0; y < expected.GetDims().h; ++y)
            for (uint32_t x = 0; x < expected.GetDims().w; ++x)
                count += differ(got.GetPixel(x, y), expected.GetPixel(x, y));
        return count;
    }
};

TEST_F(SdlBackendTest, WindowShowsWhatTheHeadlessBackendComposes)
{
    const CascadeBitmap expected = headlessPicture();
    ASSERT_EQ(expected.GetDims(), CascadeDims(1280, 720));

    SceneApp app;
    SdlBackend backend;
    ASSERT_TRUE(app.Start(backend));
    app.RunUntilIdle();
    // The window is mapped asynchronously; compare once the X server shows the frame.
    EXPECT_TRUE(showsInTime(app, expected));
    app.Finish();
}

TEST_F(SdlBackendTest, ASmallChangeUploadsOnlyItsRowsAndNoChangeSendsNothing)
{
    const CascadeBitmap before = headlessPicture();
    const CascadeBitmap after = headlessPicture(kChange);
    ASSERT_GT(differences(after, before), 0);
    SceneApp app;
    SdlBackend backend;
    ASSERT_TRUE(app.Start(backend));
    app.RunUntilIdle();
    ASSERT_TRUE(showsInTime(app, before));
    // The first small change after a whole frame has the frame texture composed again.
    app.change(kChange, 0);
    app.RunUntilIdle();

    const SdlPresentCounts start = backend.GetPresentCounts();
    app.change(kChange, 1);
    app.RunUntilIdle();
    const SdlPresentCounts changed = backend.GetPresentCounts();
    EXPECT_EQ(changed.uploads, start.uploads + 1);
    EXPECT_EQ(changed.uploadedBytes, start.uploadedBytes + kBandBytes);
    EXPECT_EQ(changed.composes, start.composes + 1);
    EXPECT_TRUE(showsInTime(app, after));

    // Nothing changed, or only outside the source: not one upload or frame.
    app.RunUntilIdle();
    app.scaler.NotifySourceChanged({ int32_t(kSource.w), 0, 8, 8 });
    app.RunUntilIdle();
    EXPECT_EQ(backend.GetPresentCounts().uploads, changed.uploads);
    EXPECT_EQ(backend.GetPresentCounts().uploadedBytes, changed.uploadedBytes);
    EXPECT_EQ(backend.GetPresentCounts().composes, changed.composes);
    app.Finish();
}

TEST_F(SdlBackendTest, AFrameComposedOnlyWhereAScaledPictureChangedIsTheWholeFrame)
{
    // Scaled by 1.5 and filtered, under the scene's diagonal line.
    SceneApp app;
    app.dest = app.crop = { 160, 90, 960, 540 };
    SdlBackend backend;
    ASSERT_TRUE(app.Start(backend));
    app.RunUntilIdle();
    // The first small change after a whole frame has the frame texture composed again.
    const CascadeRect change(300, 170, 40, 20);
    app.change(change, 0);
    app.RunUntilIdle();
    const XwdImage before = captureDisplay(display->name());
    app.change(change, 1);
    app.RunUntilIdle();
    XwdImage partly;
    ASSERT_TRUE(pumpUntil(app, [&] {
        partly = captureDisplay(display->name());
        return partly.pixels != before.pixels;
    }));
    // Moving the picture to where it was composes the whole frame.
    app.scaler.SetCropWindow(app.crop);
    const uint64_t composes = backend.GetPresentCounts().composes;
    app.RunUntilIdle();
    EXPECT_EQ(backend.GetPresentCounts().composes, composes + 1);
    const XwdImage whole = captureDisplay(display->name());
    int differing = 0;
    // The pad byte above the colour is not the picture.
    const uint32_t colour = whole.redMask | whole.greenMask | whole.blueMask;
    for (size_t i = 0; i < whole.pixels.size(); ++i)
        differing += ((whole.pixels[i] ^ partly.pixels[i]) & colour) != 0;
    EXPECT_EQ(differing, 0);
    app.Finish();
}

TEST_F(SdlBackendTest, RealKeysArriveAsRemoteCodesAndF12SavesTheOutput)
{
    SceneApp app;
    SdlBackend backend;
    ASSERT_TRUE(app.Start(backend));
    app.RunUntilIdle();
    // The screenshot goes to the pictures folder, not the working directory (the scratch one).
    const std::filesystem::path pictures = scratch.path() / "pictures";
    setenv("XDG_PICTURES_DIR", pictures.c_str(), 1);
    testing::internal::CaptureStdout();
    movePointer(display->name(), 640, 360);
    runToEndOnDisplay(display->name(),
        { "xdotool", "key", "--delay", "20", "Return", "Tab", "F1", "Escape", "a", "F12" });
    const std::vector<unsigned long> expected
        = { kRemoteSelect, kRemoteKeymap, kRemoteKeyboard, kRemoteExit };
    EXPECT_TRUE(pumpUntil(app, [&] { return app.scene.keys.size() >= expected.size(); }));
    EXPECT_EQ(app.scene.keys, expected);

    // It shows the composed output, and its path stands on a line of its own.
    std::filesystem::path shot;
    pumpUntil(app, [&] {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(pictures, error))
            if (entry.path().filename().string().starts_with("screenshot-"))
                shot = entry.path();
        return !shot.empty();
    });
    const std::string printed = testing::internal::GetCapturedStdout();
    unsetenv("XDG_PICTURES_DIR");
    ASSERT_FALSE(shot.empty());
    EXPECT_NE(printed.find("Screenshot saved to:\n" + shot.string() + "\n"), std::string::npos)
        << printed;
    for (const auto& entry : std::filesystem::directory_iterator(scratch.path()))
        EXPECT_FALSE(entry.path().filename().string().starts_with("screenshot-")) << entry.path();
    CascadeFile file;
    file.SetName(shot.c_str());
    ASSERT_TRUE(file.Open("rb"));
    CascadeBitmap saved;
    ASSERT_TRUE(saved.CreateFromFile(file, 2));
    ASSERT_EQ(saved.GetDims(), CascadeDims(1280, 720));
    EXPECT_EQ(differences(saved, headlessPicture()), 0);
    app.Finish();
}

TEST_F(SdlBackendTest, ClosingTheWindowIsTheExitKey)
{
    SceneApp app;
    SdlBackend backend;
    ASSERT_TRUE(app.Start(backend));
    app.RunUntilIdle();
    // What a window manager sends when the user closes the window.
    Display* x = XOpenDisplay(display->name().c_str());
    ASSERT_NE(x, nullptr);
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = backend.GetX11Window();
    event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    ASSERT_NE(event.xclient.window, 0u);
    XSendEvent(x, event.xclient.window, False, NoEventMask, &event);
    XFlush(x);
    XCloseDisplay(x);
    EXPECT_TRUE(pumpUntil(app, [&] { return !app.scene.keys.empty(); }));
    EXPECT_EQ(app.scene.keys, std::vector<unsigned long> { kRemoteExit });
    app.Finish();
}

TEST_F(SdlBackendTest, LeavesSignalsToTheApplication)
{
    // SDL would take over SIGINT and SIGTERM where nobody handles them yet.
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    SceneApp app;
    SdlBackend backend;
    ASSERT_TRUE(app.Start(backend));
    for (int number : { SIGINT, SIGTERM }) {
        struct sigaction current { };
        sigaction(number, nullptr, &current);
        EXPECT_EQ(current.sa_handler, SIG_DFL) << number;
    }
    app.Finish();
}

TEST(SdlBackendWithoutDisplay, SaysWhyItDoesNotOpen)
{
    // No X server answers there; SDL's invisible fallback drivers must not stand in.
    setenv("DISPLAY", ":999999", 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    SdlBackend backend;
    std::string whyNot;
    EXPECT_FALSE(backend.Open({ 1280, 720 }, whyNot));
    EXPECT_FALSE(whyNot.empty());
}

} // namespace
