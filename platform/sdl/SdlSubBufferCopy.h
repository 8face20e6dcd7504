// Shows parts of a window's back buffer without presenting the whole of it, where the X server's
// GL offers that (GLX_MESA_copy_sub_buffer, as Mesa's software rasterisers do). Without a GPU,
// copying the whole frame to the back buffer and swapping it costs milliseconds of CPU for each
// present; a spinner that turns ten times a second would keep a core busy for a ring of dots.
//
// Threads: the framework thread, with the renderer's GL context current.
#pragma once

#include "CascadeGeometry.h"

#include <SDL.h>
#include <vector>

class SdlSubBufferCopy {
public:
    // Usable only when window is an X11 window drawn by renderer's OpenGL and the extension is
    // there; otherwise Available() is false and the frame must be presented whole.
    SdlSubBufferCopy(SDL_Window* window, SDL_Renderer* renderer);

    bool Available() const { return m_pCopy != nullptr; }
    // Puts the areas (window pixels, top-left origin) of the back buffer on screen. What the
    // renderer has queued is drawn first.
    void Show(const std::vector<CascadeRect>& areas);

private:
    SDL_Window* m_pWindow;
    SDL_Renderer* m_pRenderer;
    // X types stay out of this header.
    void* m_pDisplay = nullptr;
    unsigned long m_drawable = 0;
    void* m_pCopy = nullptr; // glXCopySubBufferMESA
};
