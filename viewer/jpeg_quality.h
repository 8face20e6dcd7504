// The JPEG quality that the encoding list offers with Tight. With quality=auto it follows the
// throughput of the updates received: quality 8 above 16 Mbit/s, 6 below, and none (lossless)
// on this machine; a fixed setting stays as it is. Owned by the session, which sets it up for
// each connection's update loop; the session's thread only.
#pragma once

#include "session.h"

#include <chrono>
#include <cstdint>

// The JPEG quality level that offers none, so that no JPEG comes.
constexpr int noJpegQuality = -1;

class JpegQuality {
public:
    // Until a connection's loop sets it up: none offered, nothing measured.
    JpegQuality() = default;
    // tightOffered: whether the list offers Tight at all; without it nothing is measured.
    JpegQuality(QualityChoice choice, bool sameMachine, bool tightOffered);

    // The level to offer (0 to 9), or noJpegQuality.
    int level() const { return m_level; }

    // One FramebufferUpdate of bytes bytes took elapsed from its header to its end. True when
    // the level to offer changed, so that the encoding list must go out again.
    bool noteUpdate(uint64_t bytes, std::chrono::steady_clock::duration elapsed);

    // The rate at which auto changes its level, in bits a second.
    static constexpr double thresholdBitsPerSecond = 16e6;

private:
    bool m_adapts = false;
    int m_level = noJpegQuality;
    uint64_t m_bytes = 0;
    std::chrono::steady_clock::duration m_elapsed {};
};
