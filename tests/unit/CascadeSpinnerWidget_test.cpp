#include "CascadeRemoteKeys.h"
#include "CascadeSpinnerWidget.h"
#include "CascadeWindowTree.h"

#include <gtest/gtest.h>

namespace {

class CascadeSpinnerWidgetTest : public testing::Test {
protected:
    CascadeSpinnerWidget spinner;
    const CascadeString servers[3] = { "pc:1", "mac:2", "box:3" };

    void SetUp() override
    {
        spinner.SetRectAbsolute({ 10, 10, 429, 63 });
        spinner.Materialize(kAppNormal);
        spinner.SetFocus(true);
    }
    void TearDown() override { spinner.Vanish(); }

    void Press(unsigned long key) { CascadeWindowTree::Get().RouteKey(key, true); }
};

TEST_F(CascadeSpinnerWidgetTest, LeftAndRightMoveBetweenTheChoicesAndWrap)
{
    spinner.SetTextOptions(servers, 3);
    const struct {
        unsigned long key;
        uint32_t index;
    } steps[] = {
        { kRemoteRight, 1 },
        { kRemoteRight, 2 },
        { kRemoteRight, 0 },
        { kRemoteLeft, 2 },
        { kRemoteUp, 2 },
        { kRemoteDown, 2 },
        { kRemoteLeft, 1 },
    };
    for (const auto& step : steps) {
        Press(step.key);
        EXPECT_EQ(spinner.GetCurrentChoiceIndex(), step.index);
        EXPECT_TRUE(spinner.IsActiveFocus());
    }
}

TEST_F(CascadeSpinnerWidgetTest, ConsumesAllFourDirectionKeys)
{
    spinner.SetTextOptions(servers, 3);
    for (unsigned long key : { kRemoteUp, kRemoteDown, kRemoteLeft, kRemoteRight }) {
        CascadeWindow* proposed = nullptr;
        EXPECT_TRUE(spinner.OnNavKey(key, proposed));
    }
}

TEST_F(CascadeSpinnerWidgetTest, SettingTheListGoesBackToTheFirstAndBadIndexesAreIgnored)
{
    spinner.SetTextOptions(servers, 3);
    spinner.SetCurrentChoiceIndex(2);
    EXPECT_EQ(spinner.GetCurrentChoiceIndex(), 2u);
    spinner.SetCurrentChoiceIndex(3);
    EXPECT_EQ(spinner.GetCurrentChoiceIndex(), 2u);
    spinner.SetTextOptions(servers, 2);
    EXPECT_EQ(spinner.GetCurrentChoiceIndex(), 0u);
    EXPECT_EQ(spinner.GetChoiceCount(), 2u);
}

TEST_F(CascadeSpinnerWidgetTest, AnEmptyListShowsNothingAndMovesNowhere)
{
    spinner.SetTextOptions(nullptr, 0);
    Press(kRemoteRight);
    Press(kRemoteLeft);
    EXPECT_EQ(spinner.GetCurrentChoiceIndex(), 0u);
    CascadeBitmap screen({ 500, 100 });
    spinner.OnPaint(screen);
    for (uint32_t y = 0; y < 100; ++y)
        for (uint32_t x = 0; x < 500; ++x)
            ASSERT_EQ(screen.GetPixel(x, y), CascadeColor(0));
}

TEST_F(CascadeSpinnerWidgetTest, PaintsTheHighlightBitmapWhileFocusedWithTheTextCentred)
{
    auto* normal = new CascadeBitmap({ 429, 63 });
    normal->FillRect({ 0, 0, 429, 63 }, CascadeColor(0, 0, 255, 255));
    auto* highlight = new CascadeBitmap({ 429, 63 });
    highlight->FillRect({ 0, 0, 429, 63 }, CascadeColor(0, 255, 0, 255));
    spinner.SetBitmapNormal(normal);
    spinner.SetBitmapHighlight(highlight);
    spinner.SetTextOptions(servers, 3);

    CascadeBitmap focused({ 450, 80 });
    spinner.OnPaint(focused);
    EXPECT_EQ(focused.GetPixel(12, 12), CascadeColor(0, 255, 0, 255));
    EXPECT_EQ(focused.GetPixel(5, 5), CascadeColor(0));

    // The text's ink is centred on the bitmap.
    int64_t left = 450;
    int64_t right = 0;
    for (uint32_t y = 10; y < 73; ++y)
        for (uint32_t x = 10; x < 439; ++x)
            if (focused.GetPixel(x, y).Red() > 128) {
                left = std::min<int64_t>(left, x);
                right = std::max<int64_t>(right, x + 1);
            }
    ASSERT_LT(left, right);
    EXPECT_NEAR((left + right) / 2.0, 10 + 429 / 2.0, 3);

    spinner.ClearFocus(true);
    CascadeBitmap unfocused({ 450, 80 });
    spinner.OnPaint(unfocused);
    EXPECT_EQ(unfocused.GetPixel(12, 12), CascadeColor(0, 0, 255, 255));
}

} // namespace
