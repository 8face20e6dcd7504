#include "FrameworkCall.h"

#include "CascadeApp.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

// How often a waiting thread looks at the stop flag, which nobody signals.
constexpr std::chrono::milliseconds kStopCheck { 20 };

// Shared by the waiter and the posted function, whichever ends last.
struct CallState {
    std::mutex mutex;
    std::condition_variable done;
    bool ran = false;
    bool abandoned = false;
};

} // namespace

bool runOnFrameworkThread(std::function<void()> fn, const std::atomic<bool>& stop)
{
    auto state = std::make_shared<CallState>();
    CascadeApp::s_pTheApp->Post([state, fn = std::move(fn)] {
        // Held while fn runs, so the waiter cannot give up half-way through it.
        const std::lock_guard lock(state->mutex);
        if (state->abandoned)
            return;
        fn();
        state->ran = true;
        state->done.notify_one();
    });
    std::unique_lock lock(state->mutex);
    while (!state->ran) {
        if (stop.load()) {
            state->abandoned = true;
            return false;
        }
        state->done.wait_for(lock, kStopCheck);
    }
    return true;
}
