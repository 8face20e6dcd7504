// A stop for whoever waits on another thread: cancel wakes every waiter at once, with no
// polling. One may hang below another, a parent, whose cancel cancels it too (an attempt's
// below the application's end).
//
// Threads: cancel, cancelled and the subscriptions from any thread. A wake runs on the thread
// that cancels, under the cancellation's lock, so that once unsubscribe has returned it never
// runs; a wake must therefore not subscribe to or unsubscribe from the same cancellation.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

class WaitCancellation {
public:
    WaitCancellation() = default;
    // Cancelled when parent is, or at once when parent already was.
    explicit WaitCancellation(WaitCancellation& parent);
    ~WaitCancellation();
    WaitCancellation(const WaitCancellation&) = delete;
    WaitCancellation& operator=(const WaitCancellation&) = delete;

    void cancel();
    bool cancelled() const;

    // Runs wake once on cancel (at once when cancelled already); gives the key to unsubscribe.
    uint64_t subscribe(std::function<void()> wake) const;
    void unsubscribe(uint64_t key) const;

private:
    mutable std::mutex m_lock;
    bool m_cancelled = false;
    mutable uint64_t m_lastKey = 0;
    mutable std::map<uint64_t, std::function<void()>> m_wakes;
    WaitCancellation* m_parent = nullptr;
    uint64_t m_parentKey = 0;
};
