// Counts the frames drawn on an X display of a viewer's own, through the XDamage extension on its
// root window (only the viewer draws there). A viewer draws one frame with a few X requests in
// well under a millisecond, and a 60 Hz viewer's frames are 16.7 ms apart: damage reports less
// than 4 ms apart by the X server's clock count as one frame. Counts on a thread of its own.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

class FrameCounter {
public:
    // Throws std::runtime_error when the display or its XDamage extension cannot be opened.
    explicit FrameCounter(const std::string& display);
    ~FrameCounter();
    FrameCounter(const FrameCounter&) = delete;
    FrameCounter& operator=(const FrameCounter&) = delete;

    uint64_t frames() const { return m_frames; }
    // When the counter received the first damage report of the latest frame.
    std::chrono::steady_clock::time_point lastFrameStart() const
    {
        return std::chrono::steady_clock::time_point(
            std::chrono::steady_clock::duration(m_lastFrameStart.load()));
    }

private:
    void count();

    void* m_x; // the Display, kept opaque so that Xlib's macros stay out of the includers
    unsigned long m_damage = 0;
    int m_eventBase = 0;
    std::atomic<bool> m_stop { false };
    std::atomic<uint64_t> m_frames { 0 };
    std::atomic<std::chrono::steady_clock::rep> m_lastFrameStart { 0 };
    std::thread m_thread;
};
