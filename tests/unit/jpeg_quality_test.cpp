#include "jpeg_quality.h"
#include "rfbproto.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

using Kind = QualityChoice::Kind;

TEST(JpegQualityTest, TheSettingAndTheMachineGiveTheFirstLevel)
{
    struct Case {
        const char* name;
        QualityChoice choice;
        bool sameMachine;
        int level;
    };
    const Case cases[] = {
        { "auto, another machine", {}, false, 8 },
        { "auto, this machine", {}, true, noJpegQuality },
        { "lossless", { Kind::Lossless, 0 }, false, noJpegQuality },
        { "fixed 0", { Kind::Fixed, 0 }, false, 0 },
        { "fixed 9 on this machine", { Kind::Fixed, 9 }, true, 9 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(JpegQuality(c.choice, c.sameMachine, true).level(), c.level) << c.name;
}

// Bytes a second as the updates show them: each step is one update of the given size and time,
// and whether the list must go out again after it, with the level then.
TEST(JpegQualityTest, AutoFollowsTheMeasuredRateAcrossTheThreshold)
{
    struct Step {
        uint64_t bytes;
        std::chrono::milliseconds elapsed;
        bool changed;
        int level;
    };
    const Step steps[] = {
        { 400000, 20ms, false, 8 }, // 160 Mbit/s: stays at 8
        { 100000, 400ms, false, 8 }, // too few bytes to judge alone
        { 200000, 800ms, true, 6 }, // with the one before: 3 Mbit/s
        { 300000, 160ms, false, 6 }, // 15 Mbit/s, within the margin below the threshold
        { 300000, 140ms, false, 6 }, // 17.1 Mbit/s, within the margin above it
        { 300000, 100ms, true, 8 }, // 24 Mbit/s
        { 1000000, 667ms, true, 6 }, // 12 Mbit/s
    };
    JpegQuality quality({}, false, true);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.bytes * 8.0 / std::chrono::duration<double>(s.elapsed).count());
        EXPECT_EQ(quality.noteUpdate(s.bytes, s.elapsed), s.changed);
        EXPECT_EQ(quality.level(), s.level);
    }
}

TEST(JpegQualityTest, NothingButAutoOnAnotherMachineWithTightChangesTheLevel)
{
    struct Case {
        const char* name;
        QualityChoice choice;
        bool sameMachine, tightOffered;
    };
    const Case cases[] = {
        { "fixed", { Kind::Fixed, 9 }, false, true },
        { "lossless", { Kind::Lossless, 0 }, false, true },
        { "this machine", {}, true, true },
        { "no Tight offered", {}, false, false },
    };
    for (const Case& c : cases) {
        JpegQuality quality(c.choice, c.sameMachine, c.tightOffered);
        const int level = quality.level();
        EXPECT_FALSE(quality.noteUpdate(1000000, 4s)) << c.name;
        EXPECT_EQ(quality.level(), level) << c.name;
    }
}

} // namespace
