#include "CascadeScreen.h"

#include <gtest/gtest.h>

namespace {

// With no settings store the screen is 1280 x 720 without overscan.
class CascadeScreenTest : public testing::Test {
protected:
    void SetUp() override { setenv("XDG_CONFIG_HOME", "/nonexistent/cascade-screen-test", 1); }
    void TearDown() override
    {
        CascadeScreen::SelectOutputResolution(1);
        CascadeScreen::SelectOverscan(0);
    }
};

TEST_F(CascadeScreenTest, DefaultsToTheHdOutput)
{
    const CascadeScreen screen;
    EXPECT_EQ(screen.GetScreenDims(), CascadeDims(1280, 720));
    unsigned long index = 99;
    EXPECT_TRUE(screen.GetCurrentOutputResolution(index));
    EXPECT_EQ(index, 1u);
    CascadeRect rect;
    EXPECT_TRUE(screen.GetOutputResolutionScaleRect(index, rect));
    EXPECT_EQ(rect, CascadeRect(0, 0, 1280, 720));
}

TEST_F(CascadeScreenTest, EveryOutputResolutionHasItsScaleRectangle)
{
    const CascadeScreen screen;
    const CascadeRect expected[]
        = { { 0, 0, 720, 480 }, { 0, 0, 1280, 720 }, { 0, 0, 1920, 1080 } };
    for (unsigned long index = 0; index < 3; ++index) {
        CascadeRect rect;
        EXPECT_TRUE(screen.GetOutputResolutionScaleRect(index, rect));
        EXPECT_EQ(rect, expected[index]);
    }
    CascadeRect untouched(1, 2, 3, 4);
    EXPECT_FALSE(screen.GetOutputResolutionScaleRect(3, untouched));
    EXPECT_EQ(untouched, CascadeRect(1, 2, 3, 4));
}

TEST_F(CascadeScreenTest, SelectingAnOutputChangesTheScreen)
{
    EXPECT_TRUE(CascadeScreen::SelectOutputResolution(0));
    EXPECT_EQ(CascadeScreen().GetScreenDims(), CascadeDims(720, 480));
    EXPECT_FALSE(CascadeScreen::SelectOutputResolution(3));
    EXPECT_EQ(CascadeScreen().GetScreenDims(), CascadeDims(720, 480));
}

struct LayoutCase {
    unsigned long output;
    uint32_t overscan;
    double scale;
    CascadeRect safe;
};

// The UI grows with the output's height and keeps inside the part a TV shows.
TEST_F(CascadeScreenTest, UiScaleFollowsTheHeightAndTheSafeRectTheOverscan)
{
    for (const LayoutCase& c : {
             LayoutCase { 0, 0, 2.0 / 3, { 0, 0, 720, 480 } },
             LayoutCase { 0, 5, 2.0 / 3, { 18, 12, 684, 456 } },
             LayoutCase { 1, 0, 1, { 0, 0, 1280, 720 } },
             LayoutCase { 1, 5, 1, { 32, 18, 1216, 684 } },
             LayoutCase { 2, 5, 1.5, { 48, 27, 1824, 1026 } },
         }) {
        ASSERT_TRUE(CascadeScreen::SelectOutputResolution(c.output));
        ASSERT_TRUE(CascadeScreen::SelectOverscan(c.overscan));
        EXPECT_DOUBLE_EQ(CascadeScreen().GetUiScale(), c.scale) << c.output;
        EXPECT_EQ(CascadeScreen().GetSafeRect(), c.safe) << c.output << " " << c.overscan;
    }
    EXPECT_FALSE(CascadeScreen::SelectOverscan(21));
}

} // namespace
