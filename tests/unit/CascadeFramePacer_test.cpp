#include "CascadeFramePacer.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using Clock = CascadeFramePacer::Clock;

constexpr auto kRefresh = CascadeFramePacer::kRefresh;

// The start of a refresh slot, far from the clock's epoch.
Clock::time_point slotStart(int64_t slot)
{
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(kRefresh * slot));
}

TEST(CascadeFramePacer, AFrameAfterAQuietSpellGoesAtOnce)
{
    CascadeFramePacer pacer;
    EXPECT_EQ(pacer.TimeUntilNextFrame(slotStart(1000) + 5ms), 0us);
    pacer.Presented(slotStart(1000) + 5ms);
    EXPECT_EQ(pacer.TimeUntilNextFrame(slotStart(1003) + 10ms), 0us);
}

TEST(CascadeFramePacer, ASecondFrameInTheSlotWaitsForTheNextRefreshOnly)
{
    CascadeFramePacer pacer;
    pacer.Presented(slotStart(1000) + 12ms);
    // 3 ms later: the next slot begins in under 5 ms, not a whole interval after the frame.
    EXPECT_EQ(pacer.TimeUntilNextFrame(slotStart(1000) + 15ms), kRefresh - 15ms);
    EXPECT_EQ(pacer.TimeUntilNextFrame(slotStart(1001)), 0us);
}

TEST(CascadeFramePacer, ChangesStreamingInGetOneFrameASlot)
{
    CascadeFramePacer pacer;
    int frames = 0;
    // A change every millisecond for 60 refreshes.
    for (auto t = slotStart(1000); t < slotStart(1060); t += 1ms)
        if (pacer.TimeUntilNextFrame(t) == 0us) {
            pacer.Presented(t);
            ++frames;
        }
    EXPECT_EQ(frames, 60);
}

} // namespace
