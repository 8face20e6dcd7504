#include "update_watch.h"

#include <algorithm>

using std::chrono::steady_clock;

namespace {
// How often the quit flag is looked at while nothing else happens.
constexpr std::chrono::milliseconds kQuitPollInterval { 20 };
} // namespace

void UpdateWatch::noteUpdate()
{
    {
        std::lock_guard lock(m_mutex);
        ++m_updates;
        m_lastUpdate = steady_clock::now();
    }
    m_changed.notify_all();
}

void UpdateWatch::noteLoopEnded()
{
    {
        std::lock_guard lock(m_mutex);
        m_loopEnded = true;
    }
    m_changed.notify_all();
}

WatchResult UpdateWatch::waitUntilSettled(int wantedUpdates, std::chrono::milliseconds idle,
    steady_clock::time_point deadline, const std::atomic<bool>& quit)
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        steady_clock::time_point now = steady_clock::now();
        if (quit)
            return { WatchEnd::QuitRequested, m_updates };
        if (m_updates >= wantedUpdates && now - m_lastUpdate >= idle)
            return { WatchEnd::Settled, m_updates };
        if (m_loopEnded)
            return { WatchEnd::LoopEnded, m_updates };
        if (now >= deadline)
            return { WatchEnd::TimedOut, m_updates };
        steady_clock::time_point wake = std::min(deadline, now + kQuitPollInterval);
        if (m_updates >= wantedUpdates)
            wake = std::min(wake, m_lastUpdate + idle);
        m_changed.wait_until(lock, wake);
    }
}
