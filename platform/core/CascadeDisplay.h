// The output side of the run loop: the graphics plane that windows paint into, what changed on
// both planes since the last frame, and the presenting of frames to the backend, paced by
// CascadeFramePacer. Framework thread, except the two Notify calls.
#pragma once

#include "CascadeBackend.h"
#include "CascadeBitmap.h"
#include "CascadeFramePacer.h"
#include "CascadeVideoDamage.h"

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
    // Time left before the next frame may be presented.
    std::chrono::microseconds TimeUntilNextFrame() const;
    // Hands what changed to the backend as a frame; nothing at all when nothing did.
    void Present();

    // Source pixels of the shown video plane changed. Any thread; a few atomic operations.
    void NotifyVideoChanged(const CascadeRect& sourceArea) { m_videoDamage.Add(sourceArea); }
    // The video plane was shown, hidden, moved or resized. Any thread.
    void NotifyVideoReplaced() { m_videoDamage.AddReplaced(); }

    const CascadeBitmap& GetGraphicsPlane() const { return m_graphics; }

private:
    CascadeBackend* m_pBackend = nullptr;
    CascadeBitmap m_graphics;
    CascadeRect m_changed;
    CascadeVideoDamage m_videoDamage;
    CascadeFramePacer m_pacer;
};
