#include "ScalerGeometry.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

struct FitCase {
    CascadeDims source;
    CascadeRect scale;
    CascadeRect expected;
};

// A readable, stable name for the case in test lists.
void PrintTo(const FitCase& c, std::ostream* os)
{
    *os << c.source.w << "x" << c.source.h << " into " << c.scale.w << "x" << c.scale.h << " at "
        << c.scale.x << "," << c.scale.y;
}

class FitToScaleRectTest : public testing::TestWithParam<FitCase> { };

TEST_P(FitToScaleRectTest, ScalesUniformlyAndCentres)
{
    const FitCase& c = GetParam();
    EXPECT_EQ(fitToScaleRect(c.source, c.scale), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, FitToScaleRectTest,
    testing::Values(
        // Height limits: factor 0.9375, pillars left and right.
        FitCase { { 1024, 768 }, { 0, 0, 1280, 720 }, { 160, 0, 960, 720 } },
        // X ratio 0.9, Y ratio 0.8: the smaller one wins.
        FitCase { { 800, 600 }, { 0, 0, 720, 480 }, { 40, 0, 640, 480 } },
        // Equal ratios fill the scale rectangle.
        FitCase { { 640, 360 }, { 0, 0, 1280, 720 }, { 0, 0, 1280, 720 } },
        // Width limits: bars above and below.
        FitCase { { 1003, 301 }, { 0, 0, 1280, 720 }, { 0, 168, 1280, 384 } },
        // An inset scale rectangle (overscan) offsets the picture.
        FitCase { { 1024, 768 }, { 32, 18, 1216, 684 }, { 184, 18, 912, 684 } }));

TEST(ScreenToOutputRectTest, MapsTheScreenIntoTheScaleRectangle)
{
    EXPECT_EQ(
        screenToOutputRect({ 0, 0, 1280, 720 }, { 0, 0, 1280, 720 }), CascadeRect(0, 0, 1280, 720));
    EXPECT_EQ(screenToOutputRect({ 0, 0, 1280, 720 }, { 32, 18, 1216, 684 }),
        CascadeRect(32, 18, 1216, 684));
    EXPECT_EQ(
        screenToOutputRect({ 0, 0, 720, 480 }, { 0, 0, 1280, 720 }), CascadeRect(0, 0, 1280, 720));
}

} // namespace
