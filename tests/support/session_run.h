// An RfbSession driven as its owner drives it: connected on the test's thread, its update loop
// on a thread of its own, stopped from the test's thread. Needs only the engine's public header.
// Header-only; one test thread uses it.
#pragma once

#include "session.h"

#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <utility>

class SessionRun {
public:
    SessionRun(SessionConfig config, ConnectTarget target, SessionDelegate& delegate)
        : session(std::move(config), std::move(target), delegate)
    {
    }
    // A loop that still runs is stopped and waited for.
    ~SessionRun()
    {
        if (m_loop.valid()) {
            session.stop();
            m_loop.wait();
        }
    }
    SessionRun(const SessionRun&) = delete;
    SessionRun& operator=(const SessionRun&) = delete;

    // connect(), its progress lines and diagnostics kept out of the test's output.
    ConnectOutcome connectQuietly()
    {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const ConnectOutcome outcome = session.connect();
        testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();
        return outcome;
    }
    // Starts run(framebuffer) on the loop's thread; once per connection.
    void start(const Framebuffer& framebuffer)
    {
        m_loop = std::async(
            std::launch::async, [this, framebuffer] { return session.run(framebuffer); });
    }
    bool started() const { return m_loop.valid(); }
    bool ended() const
    {
        return m_loop.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }
    // The loop's result. A loop that has not ended within timeout fails the test and is stopped.
    int result(std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        if (m_loop.wait_for(timeout) != std::future_status::ready) {
            ADD_FAILURE() << "the update loop did not end";
            session.stop();
        }
        return m_loop.get();
    }

    RfbSession session;

private:
    std::future<int> m_loop;
};
