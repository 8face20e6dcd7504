// The trevalo program end to end: its real window on an Xvfb display stands for the television,
// TigerVNC's Xvnc serves the remote desktop, and remote keys are real key events sent to the
// window with xdotool. Every test starts its own displays; their numbers come from the X
// servers, and the VNC port follows from the display.
#include "CascadeBitmap.h"
#include "KeyboardWindow.h"
#include "child_process.h"
#include "event_fifo.h"
#include "label_contrast.h"
#include "memory_scan.h"
#include "passwordlookup.h"
#include "scratch_dir.h"
#include "servername.h"
#include "test_engine.h"
#include "trevalo_app_harness.h"
#include "trevalo_program.h"
#include "vnc_servers.h"
#include "wayland_vnc.h"
#include "x_cursor.h"
#include "x_display.h"
#include "xwd_capture.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using trevalotest::keepPicture;
using trevalotest::toBitmap;

// TigerVNC's rounding when it reduces 8-bit channels for a 16-bit client.
constexpr uint32_t kTigerVncBias = 128;

// RGB565 widened to 8 bits a channel by repeating the top bits, as displays do.
CascadeColor widen(uint16_t pixel)
{
    const int r = pixel >> 11, g = (pixel >> 5) & 63, b = pixel & 31;
    return CascadeColor(
        uint8_t(r << 3 | r >> 2), uint8_t(g << 2 | g >> 4), uint8_t(b << 3 | b >> 2), 255);
}

// Pixels of got that differ from want by more than tolerance in a channel, outside skip.
long differingPixels(const CascadeBitmap& got, const CascadeBitmap& want, int tolerance,
    const CascadeRect& area, const CascadeRect& skip = {})
{
    long count = 0;
    for (int32_t y = area.y; y < area.Bottom(); ++y)
        for (int32_t x = area.x; x < area.Right(); ++x) {
            if (skip.PointInRect(CascadePoint(x, y)))
                continue;
            const CascadeColor a = got.GetPixel(x, y), b = want.GetPixel(x, y);
            count += std::abs(a.Red() - b.Red()) > tolerance
                || std::abs(a.Green() - b.Green()) > tolerance
                || std::abs(a.Blue() - b.Blue()) > tolerance;
        }
    return count;
}

// The desktop sizes a resize test goes through, and where each is shown on the 1280 x 720 TV:
// scaled to fit and centred.
struct ResizeStep {
    int width, height;
    CascadeRect shownRect;
    std::string size() const { return std::to_string(width) + "x" + std::to_string(height); }
};
const ResizeStep kResizeSteps[] = {
    { 1280, 720, { 0, 0, 1280, 720 } },
    { 1024, 768, { 160, 0, 960, 720 } },
    { 1280, 720, { 0, 0, 1280, 720 } },
};

class TrevaloProgramTest : public trevalotest::TrevaloProgram {
protected:
    // Starts the program, with no terminal, on an Xvnc that asks for password, and returns once
    // the TV's password dialog takes keys.
    void openThePasswordDialog(const std::string& password)
    {
        const std::string passwordFile = scratch.file("server.passwd");
        writeVncPasswordFile(passwordFile, password);
        server = std::make_unique<XvncServer>(
            VncServerOptions { .screen = { 1024, 768, 24 }, .passwordFile = passwordFile },
            scratch.path().string());
        startTrevalo({ server->target() }, true);
        ASSERT_TRUE(trevalo->waitForOutput("Asking for the password of", 20s)) << stderrText();
        // The dialog opens on the run loop after that line: keys count once its entry line
        // shows.
        const auto dialogShown = [](const CascadeBitmap& s) {
            return apptest::colorNear(s.GetPixel(360, 245), 255, 255, 255);
        };
        ASSERT_TRUE(dialogShown(screenWhen(dialogShown))) << "no password dialog";
    }
    void expectShownAfterResize(
        const Rgb565Image& source, const ResizeStep& step, const std::vector<CascadeRect>& skips);
};

// Blocks of 16 x 16 pixels of the server's desktop whose mean colour differs from the picture
// shown in shownRect, outside the skips (desktop pixels). The window's scaler filters, so each
// block is compared with the block it becomes (15 x 15 at a scale of 15 / 16).
long blocksDiffering(const CascadeBitmap& got, const Rgb565Image& source,
    const CascadeRect& shownRect, const std::vector<CascadeRect>& skips)
{
    const int shownBlock = int(16 * shownRect.w / uint32_t(source.width));
    long blocks = 0;
    for (int by = 0; by < source.height / 16; ++by)
        for (int bx = 0; bx < source.width / 16; ++bx) {
            const CascadeRect block(bx * 16, by * 16, 16, 16);
            if (std::any_of(skips.begin(), skips.end(),
                    [&](const CascadeRect& skip) { return !skip.Intersect(block).IsEmpty(); }))
                continue;
            double shown[3] = {}, want[3] = {};
            const double shownPixels = shownBlock * shownBlock;
            for (int y = 0; y < shownBlock; ++y)
                for (int x = 0; x < shownBlock; ++x) {
                    const CascadeColor c = got.GetPixel(
                        shownRect.x + bx * shownBlock + x, shownRect.y + by * shownBlock + y);
                    shown[0] += c.Red() / shownPixels;
                    shown[1] += c.Green() / shownPixels;
                    shown[2] += c.Blue() / shownPixels;
                }
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) {
                    const CascadeColor c = widen(source.at(bx * 16 + x, by * 16 + y));
                    want[0] += c.Red() / 256.0;
                    want[1] += c.Green() / 256.0;
                    want[2] += c.Blue() / 256.0;
                }
            for (int ch = 0; ch < 3; ++ch)
                if (std::abs(shown[ch] - want[ch]) > 20) {
                    ++blocks;
                    break;
                }
        }
    return blocks;
}

// A TV remote through the evdev source: a FIFO of input_event records named by "input=", as a
// receiver's device would deliver them, with an IR remote's repeat rate.
class TrevaloRemoteTest : public TrevaloProgramTest {
protected:
    void SetUp() override
    {
        TrevaloProgramTest::SetUp();
        remote = std::make_unique<EventFifo>(scratch.file("remote"));
        std::filesystem::create_directories(scratch.path() / "cascade");
        std::ofstream(scratch.path() / "cascade" / "settings.ini")
            << "[cascade]\ninput=" << remote->path() << "\n";
    }

    // A press, held for repeats of the kernel's (value 2) 110 ms apart, then the release.
    void hold(uint16_t key, int repeats = 0)
    {
        remote->key(key, 1);
        for (int i = 0; i < repeats; ++i) {
            std::this_thread::sleep_for(110ms);
            remote->key(key, 2);
        }
        remote->key(key, 0);
    }

    std::unique_ptr<EventFifo> remote;
};

// KEY_RIGHT held moves the server's pointer faster with each repeat; KEY_OK clicks.
TEST_F(TrevaloRemoteTest, HeldArrowMovesTheServerPointerWithAccelerationAndOkClicks)
{
    startServer();
    auto buttons = runOnDisplay(server->displayName(), { "xev", "-root", "-event", "button" });
    startTrevaloOnDesktop();
    ASSERT_EQ(serverPointerWhenAt(CascadePoint(512, 384)), CascadePoint(512, 384));

    // A pause resets the speed: this sleep is part of the behaviour, not a measurement.
    std::this_thread::sleep_for(600ms);
    // The press and three repeats step 1, 3, 5 and 7 to the right.
    hold(KEY_RIGHT, 3);
    EXPECT_EQ(serverPointerWhenAt(CascadePoint(528, 384)), CascadePoint(528, 384));

    hold(KEY_OK);
    EXPECT_TRUE(buttons->waitForOutput("ButtonRelease", 10s)) << buttons->output();
    EXPECT_NE(buttons->output().find("button 1,"), std::string::npos);
    EXPECT_NE(stderrText().find("remote: remote (" + remote->path() + ")\n"), std::string::npos);
}

// KEY_MENU opens the session menu and KEY_BACK closes it; KEY_KEYBOARD brings up the on-screen
// keyboard; KEY_EXIT ends the program with status 0.
TEST_F(TrevaloRemoteTest, MenuKeyboardAndExitButtons)
{
    startServer();
    startTrevaloOnDesktop();
    // The menu's highlighted first choice, filled yellow, in the middle of the screen.
    const auto menuShown = [](const CascadeBitmap& s) {
        return apptest::colorNear(s.GetPixel(640, 300), 253, 253, 0);
    };
    hold(KEY_MENU);
    EXPECT_TRUE(menuShown(screenWhen(menuShown))) << "no menu";
    hold(KEY_BACK);
    EXPECT_FALSE(menuShown(screenWhen([&](const CascadeBitmap& s) { return !menuShown(s); })));

    hold(KEY_KEYBOARD);
    // A corner of the keyboard's opaque panel, clear of its keys.
    const CascadePoint panel(1020, 185);
    const CascadeBitmap shown = screenWhen([&](const CascadeBitmap& s) {
        return apptest::colorNear(s.GetPixel(panel.x, panel.y), 40, 40, 120);
    });
    EXPECT_TRUE(apptest::colorNear(shown.GetPixel(panel.x, panel.y), 40, 40, 120)) << "no keyboard";
    hold(KEY_EXIT);
    EXPECT_EQ(trevalo->waitForExit(10s), 0);
}

// The picture is the server's desktop scaled by 0.9375 = 15 / 16 to 960 x 720 and centred,
// with black bars left and right.
TEST_F(TrevaloProgramTest, ShowsTheDesktopScaledAndCentred)
{
    startServer();
    auto desktop = startTestDesktop(server->displayName());
    startTrevalo({ server->target() });
    const Rgb565Image source = reduceToRgb565(captureDisplay(server->displayName()), kTigerVncBias);

    // The server draws its cursor where the viewer put the pointer, the desktop's centre.
    const CascadeRect cursor(512, 384, 24, 24);
    const CascadeRect shownRect(160, 0, 960, 720);
    const CascadeBitmap shown = screenWhen([&](const CascadeBitmap& s) {
        return blocksDiffering(s, source, shownRect, { cursor }) == 0;
    });
    keepPicture(shown, "desktop-shown");
    EXPECT_EQ(blocksDiffering(shown, source, shownRect, { cursor }), 0);
    const CascadeBitmap black(CascadeDims(1280, 720));
    EXPECT_EQ(differingPixels(shown, black, 0, { 0, 0, 160, 720 }), 0) << "left bar";
    EXPECT_EQ(differingPixels(shown, black, 0, { 1120, 0, 160, 720 }), 0) << "right bar";
    EXPECT_EQ(exitWithEscape(), 0);
}

// The window shows source, the server's desktop after a resize, at step's place with black
// bars beside it, outside skip (desktop pixels); and the program goes on.
void TrevaloProgramTest::expectShownAfterResize(
    const Rgb565Image& source, const ResizeStep& step, const std::vector<CascadeRect>& skips)
{
    ASSERT_EQ(source.width, step.width);
    ASSERT_EQ(source.height, step.height);
    const CascadeBitmap shown = screenWhen([&](const CascadeBitmap& s) {
        return blocksDiffering(s, source, step.shownRect, skips) == 0;
    });
    keepPicture(shown, "resized-" + step.size());
    EXPECT_EQ(blocksDiffering(shown, source, step.shownRect, skips), 0);
    const CascadeBitmap black(CascadeDims(1280, 720));
    EXPECT_EQ(differingPixels(shown, black, 0, { 0, 0, uint32_t(step.shownRect.x), 720 }), 0)
        << "left bar";
    ASSERT_TRUE(trevalo->running()) << stderrText();
}

// xrandr on the server changes the desktop's size mid-session: each new size is shown scaled
// to fit and centred, and the program goes on.
TEST_F(TrevaloProgramTest, ADesktopResizedWithXrandrIsShownAtItsNewSize)
{
    startServer({ 1280, 720, 24 });
    auto desktop = startTestDesktop(server->displayName());
    // Connected before the first change, so that every step is a size change the viewer sees.
    startTrevaloOnDesktop();
    for (const ResizeStep& step : kResizeSteps) {
        SCOPED_TRACE(step.size());
        runToEndOnDisplay(server->displayName(), { "xrandr", "-s", step.size() });
        // The server's cursor, parked in the corner, is left out, and so is the pointer the
        // viewer draws where its own pointer stayed, the first desktop's centre (an arrow of its
        // own once the server's shape is empty).
        movePointer(server->displayName(), step.width - 1, step.height - 1);
        expectShownAfterResize(reduceToRgb565(captureDisplay(server->displayName()), kTigerVncBias),
            step,
            { CascadeRect(step.width - 32, step.height - 32, 32, 32),
                CascadeRect(640 - 8, 360 - 8, 40, 40) });
    }
    EXPECT_EQ(exitWithEscape(), 0);
}

// The compositor's screenshot once it shows its background, centred, at step's size.
Rgb565Image swayScreenAtSize(
    const WaylandVncServer& sway, const ResizeStep& step, const std::string& shot)
{
    const Rgb565Image background = readPngAsRgb565(sway.backgroundPath());
    const uint16_t centre = background.at(background.width / 2, background.height / 2);
    Rgb565Image screen;
    for (int i = 0; i < 100; ++i) {
        sway.screenshot(shot);
        screen = readPngAsRgb565(shot);
        if (screen.width == step.width && screen.height == step.height
            && screen.at(step.width / 2, step.height / 2) == centre)
            break;
        std::this_thread::sleep_for(100ms);
    }
    return screen;
}

// The same with an output mode change on a headless sway served by wayvnc, which draws no
// pointer: sway keeps its own hidden.
TEST_F(TrevaloProgramTest, AnOutputModeChangeOnSwayIsShownAtItsNewSize)
{
    std::string why;
    if (!WaylandVncServer::available(&why))
        GTEST_SKIP() << why;
    const WaylandVncServer sway(1280, 720, scratch.path().string());
    swayScreenAtSize(sway, kResizeSteps[0], scratch.file("grim.png"));
    startTrevalo({ sway.target() });
    for (const ResizeStep& step : kResizeSteps) {
        SCOPED_TRACE(step.size());
        sway.setOutputMode(step.width, step.height);
        expectShownAfterResize(swayScreenAtSize(sway, step, scratch.file("grim.png")), step, {});
    }
    EXPECT_EQ(exitWithEscape(), 0);
}

// Opaque pixels of the server's cursor that the screen does not show with the hot spot at
// pointer, at a scale of 1, each channel reduced to RGB565 as the server sends it.
long cursorPixelsMissing(const CascadeBitmap& got, const XCursorImage& cursor, CascadePoint pointer)
{
    long missing = 0;
    for (int y = 0; y < cursor.height; ++y)
        for (int x = 0; x < cursor.width; ++x) {
            const uint32_t argb = cursor.argb[size_t(y) * cursor.width + x];
            if (argb >> 24 != 255)
                continue;
            auto reduce = [](uint32_t v, uint32_t max) { return (v * max + kTigerVncBias) / 255; };
            const uint16_t pixel = uint16_t(reduce((argb >> 16) & 255, 31) << 11
                | reduce((argb >> 8) & 255, 63) << 5 | reduce(argb & 255, 31));
            const CascadeColor want = widen(pixel);
            const CascadeColor shown
                = got.GetPixel(pointer.x - cursor.hotX + x, pointer.y - cursor.hotY + y);
            missing += std::abs(shown.Red() - want.Red()) > 8
                || std::abs(shown.Green() - want.Green()) > 8
                || std::abs(shown.Blue() - want.Blue()) > 8;
        }
    return missing;
}

// The viewer draws the server's cursor shape itself where its pointer is, and moves it with the
// arrow keys. A 1280 x 720 desktop is shown unscaled.
TEST_F(TrevaloProgramTest, TheServersCursorShapeIsDrawnAtThePointerAndMovesWithTheArrows)
{
    startServer({ 1280, 720, 24 });
    // Without one the root window's cursor is empty, and Xvnc sends a shape of 0 x 0.
    runToEndOnDisplay(server->displayName(), { "xsetroot", "-cursor_name", "left_ptr" });
    startTrevalo({ server->target() });
    const XCursorImage cursor = currentCursor(server->displayName());
    ASSERT_GT(cursor.width, 0);
    CascadePoint pointer(640, 360);
    for (int step = 0; step < 2; ++step) {
        SCOPED_TRACE(step);
        const CascadeBitmap shown = screenWhen(
            [&](const CascadeBitmap& s) { return cursorPixelsMissing(s, cursor, pointer) == 0; });
        keepPicture(shown, "local-pointer-" + std::to_string(step));
        EXPECT_EQ(cursorPixelsMissing(shown, cursor, pointer), 0);
        // A pause resets the pointer's speed to one pixel a key: part of the behaviour.
        std::this_thread::sleep_for(600ms);
        press({ "Right", "Down" });
        pointer = CascadePoint(641, 363);
    }
    EXPECT_EQ(exitWithEscape(), 0);
}

// "hi" typed on the on-screen keyboard reaches a terminal on the server; Done hides it.
TEST_F(TrevaloProgramTest, OnScreenKeyboardTypesIntoATerminal)
{
    startServer();
    const std::string typed = scratch.file("typed.txt");
    // Characters reach the file as they are typed.
    auto terminal = startTerminal("stty -icanon; exec cat > " + typed);
    startTrevaloOnDesktop();

    // F1 shows the keyboard on "1"; "h" and "i" are the 8th and 9th keys of the next row.
    press({ "F1", "Down", "Right", "Right", "Right", "Right", "Right", "Right", "Right", "Return",
        "Right", "Return", "F1" });
    std::string text;
    for (int i = 0; i < 200 && text != "hi"; ++i) {
        std::this_thread::sleep_for(50ms);
        std::ifstream in(typed);
        std::getline(in, text);
    }
    EXPECT_EQ(text, "hi");
    // Done hid the keyboard: the screen shows no keyboard background where it was.
    const CascadeBitmap after = screenWhen([](const CascadeBitmap& s) {
        return !apptest::colorNear(s.GetPixel(760, 30), 40, 40, 120);
    });
    EXPECT_FALSE(apptest::colorNear(after.GetPixel(760, 30), 40, 40, 120));
    EXPECT_EQ(exitWithEscape(), 0);
}

// Enter on the on-screen keyboard ends a line in a terminal on the server: the shell reads the
// line only once Return has come.
TEST_F(TrevaloProgramTest, OnScreenEnterEndsALineInATerminal)
{
    startServer();
    const std::string line = scratch.file("line.txt");
    auto terminal = startTerminal("read typed; echo \"got:$typed\" > " + line);
    startTrevaloOnDesktop();

    // "h" and "i" as above; then down from "i" through "s", "/", Shift and Done to Esc, and
    // left past Tab to Enter.
    press({ "F1", "Down", "Right", "Right", "Right", "Right", "Right", "Right", "Right", "Return",
        "Right", "Return", "Down", "Down", "Down", "Down", "Down", "Left", "Left", "Return" });
    std::string text;
    for (int i = 0; i < 200 && text.empty(); ++i) {
        std::this_thread::sleep_for(50ms);
        std::ifstream in(line);
        std::getline(in, text);
    }
    EXPECT_EQ(text, "got:hi");
    EXPECT_EQ(exitWithEscape(), 0);
}

// The keyboard's labels against what borders them, read from the real window's pixels over an
// all-white and an all-black desktop.
TEST_F(TrevaloProgramTest, KeyboardLabelsReachTheContrastOverWhiteAndBlack)
{
    startServer();
    startTrevaloOnDesktop();
    press({ "F1" });
    // The keys where the main window places them, from the keyboard's own layout.
    KeyboardWindow keys(126 | kKbdControlRow);
    const CascadeDims dims = keys.GetDims();
    keys.SetRectAbsolute(CascadeRect(750, 24, dims.w, dims.h));
    keys.Create();

    for (const char* desktop : { "white", "black" }) {
        runToEndOnDisplay(server->displayName(), { "xsetroot", "-solid", desktop });
        const int level = std::string(desktop) == "white" ? 255 : 0;
        const CascadeBitmap shown = screenWhen([&](const CascadeBitmap& s) {
            return apptest::colorNear(s.GetPixel(300, 600), level, level, level);
        });
        keepPicture(shown, std::string("keyboard-over-") + desktop);
        // The first key has the highlight.
        const apptest::LowestContrast lowest
            = apptest::lowestLabelContrast(shown, keys, keys.GetChildren().front());
        std::printf("lowest label contrast over %s: %.2f : 1 (%s)\n", desktop, lowest.ratio,
            lowest.label.c_str());
        EXPECT_GE(lowest.ratio, 4.5) << "over " << desktop << ", key " << lowest.label;
    }
    EXPECT_EQ(exitWithEscape(), 0);
}

// Arrow keys move the server's pointer, faster while they come quickly; Select clicks.
TEST_F(TrevaloProgramTest, ArrowsMoveTheServerPointerWithAccelerationAndSelectClicks)
{
    startServer();
    auto buttons = runOnDisplay(server->displayName(), { "xev", "-root", "-event", "button" });
    startTrevaloOnDesktop();
    ASSERT_EQ(serverPointerWhenAt(CascadePoint(512, 384)), CascadePoint(512, 384));

    // A pause resets the speed: this sleep is part of the behaviour, not a measurement.
    std::this_thread::sleep_for(600ms);
    press({ "Right", "Right", "Right", "Right", "Down" });
    // Steps 1, 3, 5 and 7 to the right, then 9 down.
    EXPECT_EQ(serverPointerWhenAt(CascadePoint(528, 393)), CascadePoint(528, 393));

    press({ "Return" });
    EXPECT_TRUE(buttons->waitForOutput("ButtonRelease", 10s)) << buttons->output();
    EXPECT_NE(buttons->output().find("button 1,"), std::string::npos);
    EXPECT_EQ(exitWithEscape(), 0);
}

// Started without a server, the program opens the picker. A refused server picked there shows
// a notice; a key brings the picker back, and the good server picked then shows its desktop.
TEST_F(TrevaloProgramTest, ARefusedServerShowsANoticeAndThePickerLeadsOnToAGoodOne)
{
    startServer();
    const std::string refused = "127.0.0.1:" + std::to_string(apptest::closedPort());
    storeServers({ refused, server->target() });
    startTrevalo({});
    const auto pickerShown = [](const CascadeBitmap& s) {
        return apptest::colorNear(s.GetPixel(295, 535), 0, 0, 128);
    };
    // The notice's panel, dark blue over black, where neither the picker nor any text is.
    const auto noticeShown = [](const CascadeBitmap& s) {
        const CascadeColor c = s.GetPixel(170, 360);
        return c.Red() < 10 && c.Green() < 10 && c.Blue() > 70 && c.Blue() < 100;
    };
    EXPECT_TRUE(pickerShown(screenWhen(pickerShown))) << "no picker panel";

    press({ "Return" });
    const CascadeBitmap notice = screenWhen(noticeShown);
    keepPicture(notice, "refused_notice");
    EXPECT_TRUE(noticeShown(notice)) << "no notice";
    EXPECT_FALSE(pickerShown(notice));
    EXPECT_TRUE(trevalo->waitForOutput("Couldn't connect, asking for user input", 10s));

    press({ "Return" });
    const CascadeBitmap picker = screenWhen(pickerShown);
    EXPECT_TRUE(pickerShown(picker));
    EXPECT_FALSE(noticeShown(picker));

    press({ "Right", "Return" });
    // The desktop comes: the panel is gone, the server's black root shows in the picture.
    const CascadeBitmap desktop = screenWhen(
        [](const CascadeBitmap& s) { return apptest::colorNear(s.GetPixel(295, 535), 0, 0, 0); });
    EXPECT_TRUE(apptest::colorNear(desktop.GetPixel(295, 535), 0, 0, 0));
    EXPECT_TRUE(trevalo->waitForOutput("Setup video scaler OK", 10s));
    EXPECT_EQ(exitWithEscape(), 0);
}

// Without a terminal and with no password stored, the password is typed on the TV's dialog with
// the on-screen keyboard; it connects, and Remember stores it, obfuscated.
TEST_F(TrevaloProgramTest, APasswordTypedOnTheTvConnectsAndIsRemembered)
{
    ASSERT_NO_FATAL_FAILURE(openThePasswordDialog("123456"));
    // "1" to "6" with the digit keys (the remote's number keys), then from the first key down
    // its column past the Space, Back, Done row to Remember; F1 is Done.
    press({ "1", "2", "3", "4", "5", "6" });
    press({ "Down", "Down", "Down", "Down", "Down", "Down", "Return", "F1" });
    EXPECT_TRUE(trevalo->waitForOutput("Setup video scaler OK", 20s)) << stderrText();
    const CascadeBitmap desktop = screenWhen(
        [](const CascadeBitmap& s) { return apptest::colorNear(s.GetPixel(295, 535), 0, 0, 0); });
    EXPECT_TRUE(apptest::colorNear(desktop.GetPixel(295, 535), 0, 0, 0)) << "no desktop";
    EXPECT_EQ(stderrText().find("Reading password failed"), std::string::npos);

    std::ifstream file(CascadeSettings::StorePath());
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_NE(text.str().find(storedServerName(server->target()) + "="), std::string::npos)
        << text.str();
    EXPECT_EQ(text.str().find("123456"), std::string::npos) << "stored in the clear";
    char clear[passwordLookupBufferSize] = {};
    EXPECT_TRUE(TestDelegate().storedPassword(server->target(), clear));
    EXPECT_STREQ(clear, "123456");
    EXPECT_EQ(exitWithEscape(), 0);
}

// A password typed on the TV, with Remember on, is gone from the program's memory once it has
// connected: the dialog's line, the answer, the copy kept for storing it. Searched in the whole
// memory of the program by trevalo-memscan, which takes root.
TEST_F(TrevaloProgramTest, APasswordTypedOnTheTvIsGoneFromMemoryOnceConnected)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "reading the memory of a process that is not dumpable takes root";
    // Eight digits that nothing else in the program holds, typed with the digit keys; Remember
    // is then found as in the test above.
    const std::string password = "53817246";
    ASSERT_NO_FATAL_FAILURE(openThePasswordDialog(password));
    std::vector<std::string> digits;
    for (const char digit : password)
        digits.emplace_back(1, digit);
    press(digits);
    press({ "Down", "Down", "Down", "Down", "Down", "Down", "Return", "F1" });
    ASSERT_TRUE(trevalo->waitForOutput("Setup video scaler OK", 20s)) << stderrText();

    const auto [named, where] = scanMemory(TREVALO_MEMSCAN, trevalo->pid(), server->target());
    ASSERT_EQ(named, 0) << where;
    const auto [found, places] = scanMemory(TREVALO_MEMSCAN, trevalo->pid(), password);
    EXPECT_EQ(found, 1) << places;
    char stored[passwordLookupBufferSize] = {};
    EXPECT_TRUE(TestDelegate().storedPassword(server->target(), stored)) << "not remembered";
    EXPECT_EQ(exitWithEscape(), 0);
}

TEST_F(TrevaloProgramTest, EscapeEndsWithStatusZero)
{
    startServer();
    startTrevalo({ server->target() });
    EXPECT_TRUE(trevalo->waitForOutput("Setup video scaler OK", 10s));
    EXPECT_EQ(exitWithEscape(), 0);
    EXPECT_EQ(stderrText().find("Connection to server lost"), std::string::npos);
}

// A quit signal ends the program cleanly before any desktop is shown, too.
TEST_F(TrevaloProgramTest, SigtermWhileThePickerIsUpEndsWithStatusZero)
{
    const std::string unreachable = "127.0.0.1:" + std::to_string(apptest::closedPort());
    storeServers({ unreachable });
    startTrevalo({ unreachable });
    screenWhen(
        [](const CascadeBitmap& s) { return apptest::colorNear(s.GetPixel(295, 535), 0, 0, 128); });
    trevalo->sendSignal(SIGTERM);
    EXPECT_EQ(trevalo->waitForExit(10s), 0);
}

// The window shows what the headless backend composes for the same state: the keyboard after
// Shift over a black desktop, and the picker without a desktop.
TEST_F(TrevaloProgramTest, KeyboardAndPickerLookAsTheHeadlessBackendPaintsThem)
{
    startServer();
    startTrevaloOnDesktop();
    const std::vector<unsigned long> toShift = { kRemoteKeyboard, kRemoteDown, kRemoteDown,
        kRemoteDown, kRemoteDown, kRemoteRight, kRemoteRight, kRemoteRight, kRemoteRight,
        kRemoteRight, kRemoteRight, kRemoteRight, kRemoteSelect };
    press({ "F1", "Down", "Down", "Down", "Down", "Right", "Right", "Right", "Right", "Right",
        "Right", "Right", "Return" });

    apptest::AppHarness headless;
    headless.start({ server->target() });
    // Wait for the server's picture: black instead of the even start colour.
    for (int i = 0; i < 300; ++i) {
        headless.app().RunUntilIdle();
        if (apptest::colorNear(headless.backend().ComposeFrame().GetPixel(200, 700), 0, 0, 0))
            break;
        std::this_thread::sleep_for(20ms);
    }
    for (unsigned long key : toShift)
        headless.press(key);
    const CascadeBitmap expected = headless.backend().ComposeFrame();
    headless.finish();

    // Around the keyboard (the Shift key reaches past its right edge); the cursor the server
    // draws at the centre is scaled differently by the two and left out.
    const CascadeRect area(700, 0, 580, 260);
    const CascadeBitmap shown = screenWhen(
        [&](const CascadeBitmap& s) { return differingPixels(s, expected, 3, area) == 0; });
    keepPicture(shown, "keyboard-shown");
    keepPicture(expected, "keyboard-headless");
    EXPECT_EQ(differingPixels(shown, expected, 3, area), 0);
    EXPECT_EQ(differingPixels(shown, expected, 3, { 0, 0, 1280, 720 }, { 600, 320, 80, 80 }), 0);
    EXPECT_EQ(exitWithEscape(), 0);

    // The picker, with nothing under it.
    const std::string unreachable = "127.0.0.1:" + std::to_string(apptest::closedPort());
    storeServers({ "pc:1", "server:2" });
    apptest::AppHarness headlessPicker({ "pc:1", "server:2" });
    headlessPicker.start({ unreachable });
    const CascadeBitmap expectedPicker = headlessPicker.backend().ComposeFrame();
    headlessPicker.finish();

    startTrevalo({ unreachable });
    const CascadeBitmap picker = screenWhen([&](const CascadeBitmap& s) {
        return differingPixels(s, expectedPicker, 3, { 0, 0, 1280, 720 }) == 0;
    });
    keepPicture(picker, "picker-shown");
    keepPicture(expectedPicker, "picker-headless");
    EXPECT_EQ(differingPixels(picker, expectedPicker, 3, { 0, 0, 1280, 720 }), 0);
    EXPECT_EQ(exitWithEscape(), 0);
}

} // namespace
