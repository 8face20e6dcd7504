#include "CascadeApp.h"
#include "CascadeBackend.h"
#include "CascadeBitmap.h"
#include "CascadeFont.h"
#include "CascadeRemoteKeys.h"
#include "CascadeScreen.h"
#include "CascadeWindow.h"
#include "HeadlessBackend.h"
#include "VideoScaler.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

// Fills its rectangle with one colour and records the clip of every paint.
class FilledWindow : public CascadeWindow {
public:
    explicit FilledWindow(CascadeColor color)
        : m_color(color)
    {
    }

    std::vector<CascadeRect> clips;
    std::thread::id vanishThread;
    unsigned long lastKey = 0;
    int exitCodeOnKey = -1;

    void OnPaint(CascadeBitmap& bitmap) override
    {
        clips.push_back(bitmap.GetClipRect());
        bitmap.FillRect(GetRectAbsolute(), m_color);
    }
    void OnVanish() override { vanishThread = std::this_thread::get_id(); }
    bool OnKeyDown(unsigned long key) override
    {
        lastKey = key;
        if (exitCodeOnKey >= 0)
            CascadeApp::s_pTheApp->Terminate(exitCodeOnKey);
        return true;
    }

private:
    CascadeColor m_color;
};

class TestApp : public CascadeApp {
public:
    FilledWindow background { CascadeColor(0) };
    FilledWindow box { CascadeColor(255, 0, 0, 255) };
    int initCount = 0;

    TestApp()
    {
        background.SetRectAbsolute({ 0, 0, 1280, 720 });
        box.SetRectAbsolute({ 100, 100, 50, 40 });
        background.SetFocus(true);
    }
    void OnAppInit() override
    {
        ++initCount;
        background.Materialize(kAppNormal);
        box.Materialize(kAppNormal);
    }
};

// Built before main, as the program's application object and its main window are: the screen,
// rectangles, children, focus and fonts must all work before any backend exists.
class StaticWindow : public CascadeWindow {
public:
    CascadeWindow child;
    CascadeFont font { CascadeFont::Attributes("univercb", kNormal, 22) };
    CascadeDims screen = CascadeScreen().GetScreenDims();
    CascadeDims textExtent;
    bool bFocusedWhenBuilt = false;

    StaticWindow()
    {
        SetRectAbsolute({ 0, 0, screen.w, screen.h });
        SetFocus(true);
        bFocusedWhenBuilt = IsActiveFocus();
        child.SetRectRelative({ 750, 24, 280, 168 });
        AddChild(&child);
        textExtent = font.GetTextExtent("Done");
    }
};

StaticWindow g_staticWindow;

TEST(CascadeApp, WindowsWorkWhenBuiltBeforeMain)
{
    EXPECT_GT(g_staticWindow.screen.w, 0u);
    EXPECT_TRUE(g_staticWindow.bFocusedWhenBuilt);
    EXPECT_GT(g_staticWindow.textExtent.w, 0u);
    EXPECT_EQ(g_staticWindow.child.GetRectAbsolute(), CascadeRect(750, 24, 280, 168));
}

TEST(CascadeApp, PaintsTheWindowsInZOrderAndOnlyWhatWasMarked)
{
    TestApp app;
    HeadlessBackend backend;
    ASSERT_TRUE(app.Start(backend));
    app.RunUntilIdle();
    EXPECT_EQ(app.initCount, 1);
    const CascadeBitmap frame = backend.ComposeFrame();
    EXPECT_EQ(frame.GetDims(), CascadeDims(1280, 720));
    EXPECT_EQ(frame.GetPixel(120, 120), CascadeColor(255, 0, 0, 255));
    EXPECT_EQ(frame.GetPixel(99, 120), CascadeColor(0, 0, 0, 255));

    // Nothing changed: no new frame.
    const uint32_t presented = backend.GetPresentCount();
    app.RunUntilIdle();
    EXPECT_EQ(backend.GetPresentCount(), presented);

    // A redraw of the box repaints just its rectangle, the window below it first.
    app.background.clips.clear();
    app.box.clips.clear();
    app.box.Redraw();
    app.RunUntilIdle();
    EXPECT_EQ(app.background.clips, (std::vector<CascadeRect> { { 100, 100, 50, 40 } }));
    EXPECT_EQ(app.box.clips, (std::vector<CascadeRect> { { 100, 100, 50, 40 } }));
    EXPECT_EQ(backend.GetPresentCount(), presented + 1);
    app.Finish();
}

TEST(CascadeApp, RoutesFedKeysToTheFocusedWindow)
{
    TestApp app;
    HeadlessBackend backend;
    ASSERT_TRUE(app.Start(backend));
    backend.FeedKey(kRemoteSelect);
    app.RunUntilIdle();
    EXPECT_EQ(app.background.lastKey, kRemoteSelect);
    app.Finish();
}

TEST(CascadeApp, ThreadsPostAndTerminateAndTheWindowsVanishOnTheLoop)
{
    TestApp app;
    HeadlessBackend backend;
    std::thread::id postedOn;
    std::thread other([&] {
        app.Post([&] { postedOn = std::this_thread::get_id(); });
        app.Post([&] { CascadeApp::s_pTheApp->Terminate(7); });
    });
    const int code = app.RunOn(backend);
    other.join();
    EXPECT_EQ(code, 7);
    EXPECT_EQ(postedOn, std::this_thread::get_id());
    EXPECT_EQ(app.background.vanishThread, std::this_thread::get_id());
    EXPECT_EQ(app.box.vanishThread, std::this_thread::get_id());
    EXPECT_FALSE(app.background.IsShown());
}

TEST(CascadeApp, KeyFedFromAnotherThreadWakesTheLoop)
{
    TestApp app;
    app.background.exitCodeOnKey = 3;
    HeadlessBackend backend;
    std::thread feeder([&] { backend.FeedKey(kRemoteExit); });
    EXPECT_EQ(app.RunOn(backend), 3);
    feeder.join();
    EXPECT_EQ(app.background.lastKey, kRemoteExit);
}

// As the evdev source hands over a remote's key: from its own thread, onto the loop.
TEST(CascadeApp, RemoteKeyPostedFromAnotherThreadReachesTheFocusedWindowOnTheLoop)
{
    TestApp app;
    app.background.exitCodeOnKey = 4;
    HeadlessBackend backend;
    std::thread source([&] { app.PostRemoteKey(kRemoteSelect, true); });
    EXPECT_EQ(app.RunOn(backend), 4);
    source.join();
    EXPECT_EQ(app.background.lastKey, kRemoteSelect);
}

TEST(CascadeApp, QuitFlagEndsTheLoopWithZero)
{
    TestApp app;
    HeadlessBackend backend;
    std::atomic<bool> quit { false };
    app.WatchQuitFlag(&quit);
    // Set without any wake-up, as a signal handler would.
    std::thread signaller([&] { quit.store(true); });
    EXPECT_EQ(app.RunOn(backend), 0);
    signaller.join();
    EXPECT_EQ(app.background.vanishThread, std::this_thread::get_id());
}

TEST(CascadeApp, TimedPostsRunInTurnOnceTheirTimeHasComeOnTheClock)
{
    TestApp app;
    HeadlessBackend backend;
    auto now = std::chrono::steady_clock::time_point();
    app.SetClock([&] { return now; });
    ASSERT_TRUE(app.Start(backend));
    std::vector<int> ran;
    app.PostAfter(std::chrono::seconds(2), [&] { ran.push_back(2); });
    app.PostAfter(std::chrono::seconds(1), [&] {
        ran.push_back(1);
        // Posted while one runs, and due at once: it runs in the same pass.
        app.PostAfter(std::chrono::seconds(0), [&] { ran.push_back(0); });
    });
    app.PostAfter(std::chrono::seconds(9), [&] { ran.push_back(9); });

    app.RunUntilIdle();
    EXPECT_TRUE(ran.empty());
    now += std::chrono::milliseconds(1999);
    app.RunUntilIdle();
    EXPECT_EQ(ran, (std::vector { 1, 0 }));
    now += std::chrono::milliseconds(1);
    app.RunUntilIdle();
    EXPECT_EQ(ran, (std::vector { 1, 0, 2 }));
    // The one still waiting is dropped with the loop.
    EXPECT_EQ(app.Finish(), 0);
    EXPECT_EQ(ran.size(), 3u);
}

TEST(CascadeApp, FirstTerminateWins)
{
    TestApp app;
    HeadlessBackend backend;
    ASSERT_TRUE(app.Start(backend));
    app.Terminate(2);
    app.Terminate(5);
    EXPECT_TRUE(app.IsTerminating());
    EXPECT_EQ(app.Finish(), 2);
}

// A 64 x 32 source shown at twice its size in the top-left corner; freed when it goes.
struct ShownScaler {
    VideoScaler scaler;
    unsigned long pitch = 0;
    unsigned char* vram = nullptr;

    ShownScaler()
    {
        EXPECT_TRUE(scaler.Open(kColorFormatRGB565));
        EXPECT_TRUE(scaler.SetSourceWindow({ 64, 32 }, pitch));
        vram = scaler.AllocateScalerVRAM(32 * pitch * 2);
        EXPECT_TRUE(scaler.SetSourceVRAM(vram));
        EXPECT_TRUE(scaler.SetDestWindow({ 0, 0, 128, 64 }, false));
        EXPECT_TRUE(scaler.Show(kBlendModeAdd));
    }
    ~ShownScaler() { scaler.FreeScalerVRAM(vram); }
};

TEST(CascadeApp, VideoChangesPresentAFrame)
{
    TestApp app;
    HeadlessBackend backend;
    ASSERT_TRUE(app.Start(backend));
    ShownScaler shown;
    app.RunUntilIdle();
    const uint32_t presented = backend.GetPresentCount();

    std::thread decoder([&] {
        for (int i = 0; i < 64 * 32; ++i)
            reinterpret_cast<uint16_t*>(shown.vram)[i % 64 + i / 64 * shown.pitch] = 0x07E0;
        shown.scaler.NotifySourceChanged();
    });
    decoder.join();
    app.RunUntilIdle();
    EXPECT_EQ(backend.GetPresentCount(), presented + 1);
    // The background is a hole, so the picture shows through it; the box covers it.
    EXPECT_EQ(backend.ComposeFrame().GetPixel(10, 10), CascadeColor(0, 255, 0, 255));
    EXPECT_EQ(backend.ComposeFrame().GetPixel(110, 110), CascadeColor(255, 0, 0, 255));
    app.Finish();
}

// A backend that keeps what each frame was told changed.
class RecordingBackend final : public CascadeBackend {
public:
    std::vector<CascadeFrameChanges> frames;

    const char* GetName() const override { return "recording"; }
    bool Open(const CascadeDims&, std::string&) override { return true; }
    void PumpEvents(CascadeInputSink&, uint32_t) override { }
    void Wake() override { }
    void Present(
        const CascadeBitmap&, const CascadeVideoPlane*, const CascadeFrameChanges& changes) override
    {
        frames.push_back(changes);
    }
};

TEST(CascadeApp, TheBackendIsToldOnlyWhatChangedAndNothingWhenNothingDid)
{
    TestApp app;
    RecordingBackend backend;
    ASSERT_TRUE(app.Start(backend));
    app.RunUntilIdle();
    ASSERT_EQ(backend.frames.size(), 1u);
    EXPECT_EQ(backend.frames[0].graphics, CascadeRect(0, 0, 1280, 720));

    ShownScaler shown;
    app.RunUntilIdle();
    ASSERT_EQ(backend.frames.size(), 2u);
    EXPECT_TRUE(backend.frames[1].bVideoReplaced);
    EXPECT_EQ(backend.frames[1].video, std::vector { CascadeRect(0, 0, 64, 32) });

    // From the decoder's thread: one small rectangle, then one outside the source.
    std::thread decoder([&] {
        shown.scaler.NotifySourceChanged({ 5, 20, 2, 2 });
        shown.scaler.NotifySourceChanged({ 64, 0, 8, 8 });
    });
    decoder.join();
    app.RunUntilIdle();
    ASSERT_EQ(backend.frames.size(), 3u);
    EXPECT_FALSE(backend.frames[2].bVideoReplaced);
    EXPECT_TRUE(backend.frames[2].graphics.IsEmpty());
    EXPECT_EQ(backend.frames[2].video, std::vector { CascadeRect(5, 16, 2, 16) });

    shown.scaler.NotifySourceChanged({ 64, 0, 8, 8 });
    app.RunUntilIdle();
    app.RunUntilIdle();
    EXPECT_EQ(backend.frames.size(), 3u);

    app.box.Redraw();
    app.RunUntilIdle();
    ASSERT_EQ(backend.frames.size(), 4u);
    EXPECT_EQ(backend.frames[3].graphics, CascadeRect(100, 100, 50, 40));
    EXPECT_TRUE(backend.frames[3].video.empty());
    app.Finish();
}

} // namespace
