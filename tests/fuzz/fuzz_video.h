// A video buffer for the fuzz targets that decode: allocated to its exact size, so that ASan
// catches any access past it, with the row padding filled with a sentinel that a decoder must
// never touch.
#pragma once

#include "desktopsize.h"
#include "session_state.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace fuzz {

class GuardedVideo {
public:
    GuardedVideo(int width, int height, int padding)
        : m_width(width)
        , m_height(height)
        , m_pitch(width + padding)
        , m_pixels(static_cast<size_t>(m_pitch) * height)
        // new[] of zero pixels still gives a distinct pointer, so an empty desktop is attached too.
        , m_vram(new Pixel[m_pixels])
    {
        std::fill_n(m_vram.get(), m_pixels, paddingSentinel);
    }
    // Aborts when a decoder wrote into the row padding, outside the framebuffer.
    ~GuardedVideo()
    {
        for (int y = 0; y < m_height; ++y) {
            const Pixel* row = m_vram.get() + static_cast<size_t>(y) * m_pitch;
            if (!std::all_of(
                    row + m_width, row + m_pitch, [](Pixel p) { return p == paddingSentinel; }))
                abort();
        }
    }
    GuardedVideo(const GuardedVideo&) = delete;
    GuardedVideo& operator=(const GuardedVideo&) = delete;

    Framebuffer framebuffer() const { return { m_vram.get(), m_pitch, m_width, m_height }; }
    // Makes it the framebuffer s draws into, and its size the server's.
    void attach(SessionState& s) const
    {
        AttachFramebuffer(
            s, framebuffer(), static_cast<unsigned>(m_width), static_cast<unsigned>(m_height));
    }

private:
    static constexpr Pixel paddingSentinel = 0xA55A;

    int m_width, m_height, m_pitch;
    size_t m_pixels;
    std::unique_ptr<Pixel[]> m_vram;
};

} // namespace fuzz
