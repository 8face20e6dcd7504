// The instruction counts of ./run bench, made by bench/instruction_counts.sh with callgrind:
// made twice the same way they are the same, and they count the decoding, not the program
// around it, so two updates cost twice what one does.
#include "child_process.h"

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

using namespace std::chrono_literals;

// The instructions of frames updates of encoding at 1280 x 720.
long long countInstructions(const std::string& encoding, int frames)
{
    ChildProcess counter({ .argv = { "bash", INSTRUCTION_COUNTS, TREVALO_DECODE_FRAMES, encoding,
                               "1280x720", std::to_string(frames) } });
    EXPECT_EQ(counter.waitForExit(120s), 0) << counter.output();
    return std::atoll(counter.output().c_str());
}

class InstructionCountTest : public testing::TestWithParam<const char*> { };

TEST_P(InstructionCountTest, IsTheSameTwiceAndTwoUpdatesCostTwiceOne)
{
    const long long once = countInstructions(GetParam(), 1);
    ASSERT_GT(once, 100'000); // a full-screen update is no handful of instructions
    EXPECT_EQ(countInstructions(GetParam(), 1), once);
    // Not exactly twice: where the read-ahead's refills fall moves from one update to the next.
    EXPECT_NEAR(countInstructions(GetParam(), 2), 2 * once, once / 1000);
}

// Hextile, the most calls per update, and ZRLE, through zlib.
INSTANTIATE_TEST_SUITE_P(Encodings, InstructionCountTest, testing::Values("Hextile", "ZRLE"),
    [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
