#include "CascadeFramePacer.h"

int64_t CascadeFramePacer::SlotOf(Clock::time_point now)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count()
        / kRefresh.count();
}

std::chrono::microseconds CascadeFramePacer::TimeUntilNextFrame(Clock::time_point now) const
{
    const int64_t slot = SlotOf(now);
    if (slot > m_lastSlot)
        return std::chrono::microseconds(0);
    const auto since
        = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch());
    return kRefresh * (slot + 1) - since;
}

void CascadeFramePacer::Presented(Clock::time_point now)
{
    m_lastSlot = SlotOf(now);
}
