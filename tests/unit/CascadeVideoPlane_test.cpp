#include "CascadeVideoPlane.h"

#include <cmath>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace {

struct PlaneCase {
    std::string name;
    CascadeDims source;
    CascadeRect dest;
};

void PrintTo(const PlaneCase& c, std::ostream* os)
{
    *os << c.name;
}

// Whether a bilinear sample of output pixel p (one axis) reads source pixel t: it lies at
// (p - origin + 0.5) * size / extent, between the pixel centres on either side of it.
bool samples(int32_t p, uint32_t t, int32_t origin, uint32_t extent, uint32_t size)
{
    const double at = (p - origin + 0.5) * size / extent - 0.5;
    const int64_t below = int64_t(std::floor(at));
    return int64_t(t) == below || int64_t(t) == below + 1;
}

class CascadeVideoOutputAreaCases : public testing::TestWithParam<PlaneCase> { };

TEST_P(CascadeVideoOutputAreaCases, HoldsEveryOutputPixelWhoseSampleReadsTheChangedPixel)
{
    const PlaneCase& c = GetParam();
    CascadeVideoPlane plane;
    plane.source = c.source;
    plane.pitch = c.source.w;
    plane.dest = c.dest;
    plane.crop = { 0, 0, 1920, 1080 };
    const uint32_t lastX = c.source.w - 1, lastY = c.source.h - 1;
    for (const auto& [sx, sy] : { std::pair { 0u, 0u }, { c.source.w / 3, c.source.h / 2 },
             { lastX, lastY }, { lastX / 2, 0u } }) {
        const CascadeRect area = CascadeVideoOutputArea(plane, { int32_t(sx), int32_t(sy), 1, 1 });
        int64_t reads = 0;
        for (int32_t y = c.dest.y; y < c.dest.Bottom(); ++y) {
            if (!samples(y, sy, c.dest.y, c.dest.h, c.source.h))
                continue;
            for (int32_t x = c.dest.x; x < c.dest.Right(); ++x)
                if (samples(x, sx, c.dest.x, c.dest.w, c.source.w)) {
                    ++reads;
                    ASSERT_TRUE(area.PointInRect({ x, y }))
                        << sx << "," << sy << " at " << x << "," << y;
                }
        }
        EXPECT_GT(reads, 0);
        // Not much more than that: the pixel's own place and a few pixels around it.
        const double scaleX = double(c.dest.w) / c.source.w, scaleY = double(c.dest.h) / c.source.h;
        EXPECT_LE(area.w, uint32_t(std::ceil(2 * scaleX)) + 4);
        EXPECT_LE(area.h, uint32_t(std::ceil(2 * scaleY)) + 4);
        EXPECT_EQ(area.Intersect(c.dest), area);
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, CascadeVideoOutputAreaCases,
    testing::Values(PlaneCase { "OneToOne", { 64, 48 }, { 10, 20, 64, 48 } },
        PlaneCase { "DownByTwoThirds", { 192, 108 }, { 0, 0, 128, 72 } },
        PlaneCase { "UpByOneAndAHalf", { 64, 36 }, { 100, 50, 96, 54 } },
        PlaneCase { "LetterboxedOddScale", { 1003, 701 }, { 160, 3, 1030, 719 } }),
    [](const testing::TestParamInfo<PlaneCase>& info) { return info.param.name; });

TEST(CascadeVideoOutputArea, IsCutToTheCropAndEmptyOutsideTheSource)
{
    CascadeVideoPlane plane;
    plane.source = { 100, 100 };
    plane.dest = { 0, 0, 200, 200 };
    plane.crop = { 0, 0, 50, 200 };
    EXPECT_EQ(CascadeVideoOutputArea(plane, { 20, 40, 20, 20 }).Right(), 50);
    EXPECT_TRUE(CascadeVideoOutputArea(plane, { 100, 0, 5, 5 }).IsEmpty());
    EXPECT_TRUE(CascadeVideoOutputArea(plane, { 10, 10, 0, 5 }).IsEmpty());
}

} // namespace
