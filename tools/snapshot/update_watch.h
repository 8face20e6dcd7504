// Counts the engine's framebuffer updates and lets the main thread wait until the picture has
// settled. The communication thread reports through noteUpdate and noteLoopEnded; one thread
// waits in waitUntilSettled.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

enum class WatchEnd {
    Settled, // the wanted updates came, then none for the idle time
    TimedOut, // the deadline passed first
    LoopEnded, // the update loop returned (the connection was lost)
    QuitRequested, // the quit flag was raised
};

struct WatchResult {
    WatchEnd end;
    int updates; // updates handled by then
};

class UpdateWatch {
public:
    void noteUpdate();
    void noteLoopEnded();

    // Waits until wantedUpdates have been handled and then no update has come for idle, until
    // the deadline, until the loop ends, or until quit becomes true (looked at every few
    // milliseconds, since a signal handler cannot notify a condition variable).
    WatchResult waitUntilSettled(int wantedUpdates, std::chrono::milliseconds idle,
        std::chrono::steady_clock::time_point deadline, const std::atomic<bool>& quit);

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_updates = 0;
    std::chrono::steady_clock::time_point m_lastUpdate;
    bool m_loopEnded = false;
};
