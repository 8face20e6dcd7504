// Counts the slides of trevalo-test-desktop's slideshow that a viewer shows whole on an X display
// of its own: it reads the pixels at the centres of the slides' two markers (in the desktop's
// coordinates, which a viewer's menu bar shifts by less than half a marker) every 2 ms, and
// counts each time both show the same slide's marker colour, another slide than the last one
// counted. Counts on a thread of its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

class SlideCounter {
public:
    // width and height: the remote desktop's size. Throws std::runtime_error when the display
    // cannot be opened.
    SlideCounter(const std::string& display, int width, int height);
    ~SlideCounter();
    SlideCounter(const SlideCounter&) = delete;
    SlideCounter& operator=(const SlideCounter&) = delete;

    uint64_t slides() const { return m_slides; }

private:
    void count();
    // The slide whose marker colour the pixel at (x, y) shows, or -1.
    int slideAt(int x, int y);

    void* m_x; // the Display, kept opaque so that Xlib's macros stay out of the includers
    int m_width, m_height;
    std::atomic<bool> m_stop { false };
    std::atomic<uint64_t> m_slides { 0 };
    std::thread m_thread;
};
