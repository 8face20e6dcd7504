// The TV's windows laid out for 1280 x 720 and scaled with the output: on every output and with
// and without overscan, every panel lies inside the part of the screen the TV shows, and text is
// drawn at the scaled size. The running application on the headless backend.
#include "CascadeBitmap.h"
#include "KeyboardWindow.h"
#include "UiLayout.h"
#include "trevalo_app_harness.h"

#include <future>
#include <gtest/gtest.h>
#include <ostream>
#include <thread>

namespace {

using apptest::AppHarness;

TEST(UiLayoutTest, ScalesLengthsAndKeepsRectanglesInsideTheSafeArea)
{
    const UiLayout hd(1, { 0, 0, 1280, 720 });
    EXPECT_EQ(hd.px(28u), 28u);
    EXPECT_EQ(hd.centred(700, 100), CascadeRect(290, 310, 700, 100));
    const UiLayout sd(2.0 / 3, { 18, 12, 684, 456 });
    EXPECT_EQ(sd.px(28u), 19u);
    EXPECT_EQ(sd.px(-24), -16);
    EXPECT_EQ(sd.font("system", kNormal, 30).GetAttributes().points, 20u);
    EXPECT_EQ(sd.inside({ 690, 0, 100, 20 }), CascadeRect(602, 12, 100, 20));
    EXPECT_EQ(sd.inside({ 0, 0, 900, 20 }), CascadeRect(18, 12, 684, 20)) << "cut where larger";
}

struct OutputCase {
    const char* name;
    unsigned long output;
    uint32_t overscan;
};

void PrintTo(const OutputCase& c, std::ostream* os)
{
    *os << c.name;
}

class WindowLayoutTest : public testing::TestWithParam<OutputCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CascadeScreen::SelectOutputResolution(GetParam().output));
        ASSERT_TRUE(CascadeScreen::SelectOverscan(GetParam().overscan));
    }
    void TearDown() override
    {
        CascadeScreen::SelectOutputResolution(1);
        CascadeScreen::SelectOverscan(0);
    }

    static void expectInside(const CascadeWindow& window, const char* what)
    {
        const CascadeRect safe = CascadeScreen().GetSafeRect();
        const CascadeRect rect = window.GetRectAbsolute();
        EXPECT_FALSE(rect.IsEmpty()) << what;
        EXPECT_EQ(rect.Intersect(safe), rect) << what << " reaches past the safe area";
    }
};

// The rows of the title's ink: yellow, above the picker's first row.
uint32_t titleInkHeight(const CascadeBitmap& frame, const CascadeRect& panel, uint32_t searchHeight)
{
    int32_t top = -1, bottom = -1;
    for (int32_t y = panel.y; y < panel.y + int32_t(searchHeight); ++y)
        for (int32_t x = panel.x; x < panel.Right(); ++x) {
            const CascadeColor c = frame.GetPixel(uint32_t(x), uint32_t(y));
            if (c.Red() > 200 && c.Green() > 200 && c.Blue() < 100) {
                top = top < 0 ? y : top;
                bottom = y;
            }
        }
    return top < 0 ? 0 : uint32_t(bottom - top + 1);
}

TEST_P(WindowLayoutTest, EveryPanelLiesInsideTheSafeAreaAndTextIsScaled)
{
    const double scale = CascadeScreen().GetUiScale();
    AppHarness harness({ "a:1", "b:2", "c:3", "d:4", "e:5", "f:6", "g:7" });
    harness.start({});
    ServerSelection& picker = harness.picker();
    expectInside(picker, "the picker");

    // The title at 40 points times the scale, against the same words at 40 points.
    CascadeBitmap reference({ 800, 80 });
    reference.DrawTextAt({ 0, 0 }, "Select a Server", CascadeFont({ "system", kNormal, 40 }),
        CascadeColor(253, 253, 0, 255), kTextTopLeft);
    const uint32_t referenceInk = titleInkHeight(reference, { 0, 0, 800, 80 }, 80);
    const uint32_t shownInk = titleInkHeight(
        harness.backend().ComposeFrame(), picker.GetRectAbsolute(), uint32_t(60 * scale));
    // Hinting rounds each size to the pixel grid its own way: within a few per cent.
    EXPECT_NEAR(shownInk, referenceInk * scale, 0.06 * referenceInk * scale + 1)
        << "the title's height";

    harness.press(kRemoteLeft); // round to "Add a server…"
    harness.press(kRemoteSelect);
    EntryDialog& add = picker.AddDialog();
    ASSERT_TRUE(add.IsShown());
    expectInside(add, "the add dialog");
    expectInside(*add.GetChildren().at(0), "the add dialog's keyboard");
    harness.press(kRemoteBack);

    harness.press(kRemoteKeyboard); // closes the picker: "No server connected"
    ASSERT_TRUE(harness.notice().IsShown());
    expectInside(harness.notice(), "a notice");
    harness.press(kRemoteSelect);

    TrustDialog& trust = harness.controller().trustDialog();
    auto answer = std::async(std::launch::async, [&] {
        return trust.RequestChange(
            "a:1", "SHA256:AA", "SHA256:" + std::string(95, 'B'), harness.app().ending());
    });
    for (int i = 0; i < 5000 && !trust.IsShown(); ++i) {
        harness.app().RunUntilIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(trust.IsShown());
    expectInside(trust, "the trust dialog");
    harness.press(kRemoteBack);
    EXPECT_EQ(answer.get(), CertificateAnswer::Refuse);
    EXPECT_EQ(harness.finish(), 0);
}

// Over a desktop: the keyboard, the menu and the keymap cue.
TEST_P(WindowLayoutTest, WhatStandsOverADesktopLiesInsideTheSafeArea)
{
    AppHarness harness;
    harness.startConnected(64, 48);
    harness.press(kRemoteKeyboard);
    expectInside(*harness.window().GetChildren().at(0), "the keyboard");
    harness.press(kRemoteMenu);
    expectInside(harness.window().menu(), "the menu");
    harness.press(kRemoteBack);
    harness.press(kRemoteKeymap);
    expectInside(harness.window().cue(), "the keymap cue");
    EXPECT_EQ(harness.finish(), 0);
}

INSTANTIATE_TEST_SUITE_P(Outputs, WindowLayoutTest,
    testing::Values(OutputCase { "Output480p", 0, 0 }, OutputCase { "Output480pOverscan5", 0, 5 },
        OutputCase { "Output720p", 1, 0 }, OutputCase { "Output720pOverscan5", 1, 5 },
        OutputCase { "Output1080p", 2, 0 }, OutputCase { "Output1080pOverscan5", 2, 5 }),
    [](const testing::TestParamInfo<OutputCase>& info) { return info.param.name; });

} // namespace
