#include "CascadeVideoDamage.h"

#include <algorithm>

namespace {

constexpr uint32_t kClean = 0xFFFFu << 16;

uint32_t pack(uint32_t left, uint32_t right)
{
    return left << 16 | right;
}

uint32_t leftOf(uint32_t band)
{
    return band >> 16;
}

uint32_t rightOf(uint32_t band)
{
    return band & 0xFFFF;
}

uint32_t clampToSide(int64_t v)
{
    return uint32_t(std::clamp<int64_t>(v, 0, VideoScaler::kMaxSourceSide));
}

} // namespace

CascadeVideoDamage::CascadeVideoDamage()
{
    for (std::atomic<uint32_t>& band : m_bands)
        band.store(kClean, std::memory_order_relaxed);
}

void CascadeVideoDamage::Add(const CascadeRect& area)
{
    const uint32_t left = clampToSide(area.x), right = clampToSide(area.Right());
    const uint32_t top = clampToSide(area.y), bottom = clampToSide(area.Bottom());
    if (left >= right || top >= bottom)
        return;
    for (uint32_t b = top / kBandRows; b <= (bottom - 1) / kBandRows; ++b) {
        uint32_t old = m_bands[b].load(std::memory_order_relaxed);
        while (!m_bands[b].compare_exchange_weak(old,
            pack(std::min(leftOf(old), left), std::max(rightOf(old), right)),
            std::memory_order_relaxed)) { }
    }
    // Released after the bands, so that whoever sees it pending sees them too.
    m_bPending.store(true, std::memory_order_release);
}

void CascadeVideoDamage::AddReplaced()
{
    m_bReplaced.store(true, std::memory_order_relaxed);
    m_bPending.store(true, std::memory_order_release);
}

CascadeVideoDamage::Taken CascadeVideoDamage::Take(const CascadeDims& source)
{
    Taken taken;
    if (!m_bPending.exchange(false, std::memory_order_acq_rel))
        return taken;
    taken.bReplaced = m_bReplaced.exchange(false, std::memory_order_relaxed);
    // Adjacent bands whose columns meet make one rectangle; a clean band ends it.
    CascadeRect run;
    for (uint32_t b = 0; b < kBands; ++b) {
        const uint32_t band = m_bands[b].exchange(kClean, std::memory_order_relaxed);
        const uint32_t top = b * kBandRows;
        const uint32_t left = leftOf(band), right = std::min(rightOf(band), source.w);
        if (top >= source.h || left >= right) {
            if (!run.IsEmpty())
                taken.areas.push_back(run);
            run = {};
            continue;
        }
        const CascadeRect rows(
            int32_t(left), int32_t(top), right - left, std::min(top + kBandRows, source.h) - top);
        if (!run.IsEmpty() && left <= run.Right() && right >= uint32_t(run.x)) {
            run = run.Union(rows);
        } else {
            if (!run.IsEmpty())
                taken.areas.push_back(run);
            run = rows;
        }
    }
    if (!run.IsEmpty())
        taken.areas.push_back(run);
    if (taken.bReplaced) {
        taken.areas.clear();
        if (source.w > 0 && source.h > 0)
            taken.areas.emplace_back(0, 0, source.w, source.h);
    }
    if (taken.areas.size() > kMaxAreas) {
        CascadeRect box;
        for (const CascadeRect& area : taken.areas)
            box = box.Union(area);
        taken.areas.assign(1, box);
    }
    return taken;
}
