// The output side of the run loop: the graphics plane that windows paint into, what changed
// since the last frame, and the presenting of frames to the backend. Framework thread, except
// NotifyVideoChanged.
#pragma once

#include "CascadeBackend.h"
#include "CascadeBitmap.h"

#include <atomic>
#include <chrono>
#include <string>

class CascadeDisplay {
public:
    static CascadeDisplay& Get();

    // Opens backend for the screen's size and makes a transparent graphics plane of that size.
    bool Open(CascadeBackend& backend, std::string& whyNot);
    void Close();

    // Repaints the marked region of the graphics plane.
    void Repaint();
    // True when a plane changed since the last frame.
    bool HasFrameWaiting() const;
    // Time left before the next frame may be presented (at most 60 a second).
    std::chrono::microseconds TimeUntilNextFrame() const;
    void Present();

    // The video plane changed; any thread.
    void NotifyVideoChanged() { m_bVideoChanged.store(true); }

    const CascadeBitmap& GetGraphicsPlane() const { return m_graphics; }

private:
    CascadeBackend* m_pBackend = nullptr;
    CascadeBitmap m_graphics;
    CascadeRect m_changed;
    std::atomic<bool> m_bVideoChanged { false };
    std::chrono::steady_clock::time_point m_lastPresent;
};
