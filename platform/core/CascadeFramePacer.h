// When the display may present: at most one frame in each refresh slot of a 60 Hz output, the
// slots a fixed grid in time as a display's refreshes are. A change after a quiet spell goes out
// at once; one that comes in the slot of the frame before waits only for the next slot, the next
// vertical refresh, not a whole interval from that frame. Xvfb has no vertical sync to pace the
// frames, and nothing spins while changes stream in. Framework thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <limits>

class CascadeFramePacer {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::microseconds kRefresh { 1000000 / 60 };

    // Zero when a frame may be presented at now, else the time until it may.
    std::chrono::microseconds TimeUntilNextFrame(Clock::time_point now) const;
    // A frame was presented at now.
    void Presented(Clock::time_point now);

private:
    static int64_t SlotOf(Clock::time_point now);

    int64_t m_lastSlot = std::numeric_limits<int64_t>::min();
};
