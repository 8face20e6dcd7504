// The JPEG quality that the encoding list offers with Tight. With quality=auto it follows the
// throughput of the updates received: quality 8 above 16 Mbit/s, 6 below, and none (lossless)
// on this machine; a fixed setting stays as it is. Owned by the update loop; communication
// thread only.
#pragma once

#include "args.h"

#include <chrono>
#include <cstdint>

class JpegQuality {
public:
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
    bool m_adapts;
    int m_level;
    uint64_t m_bytes = 0;
    std::chrono::steady_clock::duration m_elapsed {};
};
