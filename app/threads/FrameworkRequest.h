// The one way another thread waits for the framework thread: Ask posts open(request) to the
// run loop and blocks until the framework thread gives the answer (Give, from a dialog later or
// from open itself at once), or the cancellation given is cancelled, which wakes the waiter at
// once. One request at a time; a request from the framework thread itself is refused, as it
// would wait for itself for ever.
//
// Built on the framework thread, by the owner of what opens (a dialog, a window), which must
// outlive every Ask.
#pragma once

#include "Cascade.h"
#include "WaitCancellation.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

template<class Answer>
class FrameworkRequest {
public:
    FrameworkRequest()
        : m_frameworkThread(std::this_thread::get_id())
    {
    }

    bool OnFrameworkThread() const { return std::this_thread::get_id() == m_frameworkThread; }

    // Runs open(request) on the framework thread and waits for its answer. Nothing when
    // cancelled (before or while waiting), on the framework thread, or while another request
    // waits. A request that ends unanswered runs close(request) on the framework thread, to
    // take down what open showed.
    std::optional<Answer> Ask(const std::function<void(uint64_t request)>& open,
        const WaitCancellation& cancel, const std::function<void(uint64_t request)>& close = {})
    {
        CascadeApp* app = CascadeApp::s_pTheApp;
        if (!app || OnFrameworkThread())
            return std::nullopt;
        uint64_t request = 0;
        {
            const std::lock_guard lock(m_lock);
            if (m_request != 0)
                return std::nullopt;
            request = ++m_lastRequest;
            m_request = request;
            m_bAnswered = false;
            m_bCancelled = false;
        }
        // Outside the lock: a cancel takes its own lock first, then this one.
        const uint64_t key = cancel.subscribe([this] {
            const std::lock_guard lock(m_lock);
            m_bCancelled = true;
            m_answered.notify_all();
        });
        std::optional<Answer> result;
        {
            std::unique_lock lock(m_lock);
            if (!m_bCancelled)
                app->Post([open, request] { open(request); });
            m_answered.wait(lock, [this] { return m_bAnswered || m_bCancelled; });
            m_request = 0;
            if (m_bAnswered)
                result = std::move(m_answer);
            else if (close)
                app->Post([close, request] { close(request); });
            m_answer.reset();
        }
        cancel.unsubscribe(key);
        return result;
    }

    // Whether request still waits: one given up before it could open must not open.
    bool Waits(uint64_t request)
    {
        const std::lock_guard lock(m_lock);
        return m_request == request;
    }

    // Answers request (nothing for a cancel); one that no longer waits is ignored.
    void Give(uint64_t request, const std::optional<Answer>& given)
    {
        const std::lock_guard lock(m_lock);
        if (m_request != request)
            return;
        m_answer = given;
        m_bAnswered = true;
        m_answered.notify_all();
    }

private:
    const std::thread::id m_frameworkThread;
    std::mutex m_lock; // guards the fields below
    std::condition_variable m_answered;
    uint64_t m_request = 0; // the number of the request that waits, 0 for none
    uint64_t m_lastRequest = 0;
    bool m_bAnswered = false;
    bool m_bCancelled = false;
    std::optional<Answer> m_answer;
};
