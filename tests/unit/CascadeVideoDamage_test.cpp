#include "CascadeVideoDamage.h"

#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr CascadeDims kSource(1000, 700);

struct DamageCase {
    std::string name;
    std::vector<CascadeRect> added;
    std::vector<CascadeRect> taken;
};

void PrintTo(const DamageCase& c, std::ostream* os)
{
    *os << c.name;
}

class CascadeVideoDamageCases : public testing::TestWithParam<DamageCase> { };

TEST_P(CascadeVideoDamageCases, HandsOverBandsThatCoverWhatWasAdded)
{
    CascadeVideoDamage damage;
    for (const CascadeRect& area : GetParam().added)
        damage.Add(area);
    const CascadeVideoDamage::Taken taken = damage.Take(kSource);
    EXPECT_FALSE(taken.bReplaced);
    EXPECT_EQ(taken.areas, GetParam().taken);
}

// Bands are 16 rows: rows 96 to 111 are band 6.
INSTANTIATE_TEST_SUITE_P(Areas, CascadeVideoDamageCases,
    testing::Values(DamageCase { "Nothing", {}, {} },
        DamageCase { "OneRectInOneBand", { { 10, 100, 20, 5 } }, { { 10, 96, 20, 16 } } },
        DamageCase { "OneRectOverThreeBands", { { 10, 100, 20, 30 } }, { { 10, 96, 20, 48 } } },
        DamageCase { "TwoInOneBandJoinAcross", { { 10, 100, 5, 2 }, { 500, 104, 5, 2 } },
            { { 10, 96, 495, 16 } } },
        DamageCase { "FarApartStayApart", { { 10, 100, 5, 2 }, { 500, 400, 5, 2 } },
            { { 10, 96, 5, 16 }, { 500, 400, 5, 16 } } },
        DamageCase { "NextBandsThatOverlapJoin", { { 10, 100, 50, 2 }, { 40, 115, 50, 2 } },
            { { 10, 96, 80, 32 } } },
        DamageCase { "NextBandsSideBySideStayApart", { { 10, 100, 5, 2 }, { 500, 115, 5, 2 } },
            { { 10, 96, 5, 16 }, { 500, 112, 5, 16 } } },
        DamageCase { "CutToTheSource", { { -5, 690, 2000, 100 } }, { { 0, 688, 1000, 12 } } },
        DamageCase { "OutsideTheSource", { { 1000, 0, 5, 5 }, { 0, 704, 5, 5 } }, {} },
        DamageCase { "EmptyAddsNothing", { { 10, 10, 0, 5 } }, {} },
        DamageCase { "TooManyBecomeTheirBox",
            { { 0, 0, 1, 1 }, { 0, 40, 1, 1 }, { 0, 80, 1, 1 }, { 0, 120, 1, 1 }, { 0, 160, 1, 1 },
                { 0, 200, 1, 1 }, { 0, 240, 1, 1 }, { 0, 280, 1, 1 }, { 0, 320, 1, 1 },
                { 0, 360, 1, 1 }, { 0, 400, 1, 1 }, { 0, 440, 1, 1 }, { 0, 480, 1, 1 },
                { 0, 520, 1, 1 }, { 0, 560, 1, 1 }, { 0, 600, 1, 1 }, { 900, 640, 1, 1 } },
            { { 0, 0, 901, 656 } } }),
    [](const testing::TestParamInfo<DamageCase>& info) { return info.param.name; });

TEST(CascadeVideoDamage, TakingStartsAgainAndAReplacedPlaneIsWhole)
{
    CascadeVideoDamage damage;
    EXPECT_FALSE(damage.IsPending());
    damage.Add({ 1, 1, 1, 1 });
    EXPECT_TRUE(damage.IsPending());
    EXPECT_EQ(damage.Take(kSource).areas.size(), 1u);
    EXPECT_FALSE(damage.IsPending());
    EXPECT_TRUE(damage.Take(kSource).areas.empty());

    damage.Add({ 1, 1, 1, 1 });
    damage.AddReplaced();
    const CascadeVideoDamage::Taken taken = damage.Take(kSource);
    EXPECT_TRUE(taken.bReplaced);
    EXPECT_EQ(taken.areas, std::vector { CascadeRect(0, 0, kSource.w, kSource.h) });
    // With no source shown, nothing is there to draw.
    damage.AddReplaced();
    EXPECT_TRUE(damage.Take({}).areas.empty());
}

TEST(CascadeVideoDamage, NothingAddedOnAnotherThreadIsLost)
{
    // The decoder adds one pixel in each band, from the bottom up, while the framework takes;
    // every pixel must be inside what one of the takes handed over.
    CascadeVideoDamage damage;
    std::atomic<bool> done { false };
    std::vector<CascadeRect> added;
    std::thread decoder([&] {
        for (int round = 0; round < 200; ++round)
            for (int32_t y = int32_t(kSource.h) - 1; y >= 0; y -= 16) {
                const CascadeRect pixel((y * 7 + round) % int32_t(kSource.w), y, 1, 1);
                damage.Add(pixel);
                added.push_back(pixel);
            }
        done = true;
    });
    std::vector<CascadeRect> taken;
    while (!done || damage.IsPending())
        for (const CascadeRect& area : damage.Take(kSource).areas)
            taken.push_back(area);
    decoder.join();
    for (const CascadeRect& pixel : added) {
        const bool bCovered = std::any_of(taken.begin(), taken.end(),
            [&](const CascadeRect& area) { return area.Intersect(pixel) == pixel; });
        ASSERT_TRUE(bCovered) << pixel.x << "," << pixel.y;
    }
}

} // namespace
