// What changed in the video source since the last frame, gathered from any thread without a
// lock: the decoder reports each rectangle it drew, and the framework thread takes the lot when
// it presents. The source is cut into bands of kBandRows rows, and each band keeps the columns
// from its leftmost to its rightmost change: a report costs a few atomic operations whatever its
// size, the memory is fixed (no allocation on the decoder's thread), and the rectangles handed
// over are few and never smaller than what changed. A change of the whole plane (shown, hidden,
// moved, new memory) is kept apart, for the backend draws everything anew then.
#pragma once

#include "CascadeGeometry.h"
#include "VideoScaler.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

class CascadeVideoDamage {
public:
    static constexpr uint32_t kBandRows = 16;
    // More rectangles than this are handed over as their bounding box.
    static constexpr size_t kMaxAreas = 16;

    CascadeVideoDamage();

    // Source pixels in area changed; parts outside the largest source are ignored. Any thread.
    void Add(const CascadeRect& area);
    // The plane itself changed: all of it is to be drawn again. Any thread.
    void AddReplaced();
    // True when anything was added since the last Take. Any thread.
    bool IsPending() const { return m_bPending.load(std::memory_order_acquire); }

    struct Taken {
        bool bReplaced = false;
        std::vector<CascadeRect> areas; // inside the source, top to bottom, not overlapping
    };
    // Hands over what was added since the last Take, cut to a source of that size, and starts
    // again. Framework thread.
    Taken Take(const CascadeDims& source);

private:
    static constexpr uint32_t kBands = VideoScaler::kMaxSourceSide / kBandRows;

    // Each band packs its changed columns [left, right) as left << 16 | right; kClean when none.
    std::array<std::atomic<uint32_t>, kBands> m_bands;
    std::atomic<bool> m_bReplaced { false };
    std::atomic<bool> m_bPending { false };
};
