// A question the connecting thread asks the user through a dialog on the framework thread, and
// waits for: Ask posts the dialog's opening to the framework thread and blocks until the dialog
// answers (Give), the user cancels, the answer is no longer wanted, or the application ends. One
// request at a time; a request from the framework thread itself is refused, as it would wait for
// itself for ever.
//
// Built on the framework thread, by the dialog that owns it, which must outlive every Ask.
#pragma once

#include "Cascade.h"

#include <chrono>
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

    // Runs open(request) on the framework thread and waits. Nothing when cancelled, when
    // givenUp turns true, when the application is ending or ends while waiting, on the
    // framework thread, or while another request waits. A request that ends unanswered runs
    // close(request) on the framework thread, to take its dialog down.
    std::optional<Answer> Ask(const std::function<void(uint64_t request)>& open,
        const std::function<bool()>& givenUp = {},
        const std::function<void(uint64_t request)>& close = {})
    {
        CascadeApp* app = CascadeApp::s_pTheApp;
        if (!app || OnFrameworkThread())
            return std::nullopt;
        std::unique_lock lock(m_lock);
        if (m_request != 0)
            return std::nullopt;
        const uint64_t request = ++m_lastRequest;
        m_request = request;
        m_bAnswered = false;
        app->Post([open, request] { open(request); });
        while (!m_bAnswered && !app->IsTerminating() && !(givenUp && givenUp()))
            m_answered.wait_for(lock, kQuitCheckInterval);
        m_request = 0;
        if (!m_bAnswered && close)
            app->Post([close, request] { close(request); });
        std::optional<Answer> result;
        if (m_bAnswered)
            result = m_answer;
        m_answer.reset();
        return result;
    }

    // Whether request still waits: one given up before its dialog showed must not open it.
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
    // How often a waiting request looks whether the application is ending or givenUp.
    static constexpr std::chrono::milliseconds kQuitCheckInterval { 50 };

    const std::thread::id m_frameworkThread;
    std::mutex m_lock; // guards the fields below
    std::condition_variable m_answered;
    uint64_t m_request = 0; // the number of the request that waits, 0 for none
    uint64_t m_lastRequest = 0;
    bool m_bAnswered = false;
    std::optional<Answer> m_answer;
};
