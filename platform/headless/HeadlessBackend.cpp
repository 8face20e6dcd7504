#include "HeadlessBackend.h"

#include "CascadeCompose.h"

#include <algorithm>
#include <chrono>

void HeadlessBackend::FeedKeyDown(unsigned long key)
{
    std::lock_guard guard(m_lock);
    m_keys.emplace_back(key, true);
    m_wakeup.notify_all();
}

void HeadlessBackend::FeedKeyUp(unsigned long key)
{
    std::lock_guard guard(m_lock);
    m_keys.emplace_back(key, false);
    m_wakeup.notify_all();
}

void HeadlessBackend::FeedKey(unsigned long key)
{
    FeedKeyDown(key);
    FeedKeyUp(key);
}

bool HeadlessBackend::Open(const CascadeDims& output, std::string& whyNot)
{
    if (output.w == 0 || output.h == 0) {
        whyNot = "the output has no pixels";
        return false;
    }
    m_graphics.Create(output);
    return true;
}

void HeadlessBackend::PumpEvents(CascadeInputSink& sink, uint32_t timeoutMs)
{
    std::unique_lock guard(m_lock);
    m_wakeup.wait_for(guard, std::chrono::milliseconds(timeoutMs),
        [this] { return !m_keys.empty() || m_bWoken; });
    m_bWoken = false;
    std::deque<std::pair<unsigned long, bool>> keys;
    keys.swap(m_keys);
    guard.unlock();
    for (const auto& [key, bDown] : keys)
        sink.OnRemoteKey(key, bDown);
}

void HeadlessBackend::Wake()
{
    std::lock_guard guard(m_lock);
    m_bWoken = true;
    m_wakeup.notify_all();
}

void HeadlessBackend::Present(
    const CascadeBitmap& graphics, const CascadeVideoPlane*, const CascadeFrameChanges& changes)
{
    // Keep our own copy of what changed, so that a picture can be taken after the loop ended.
    if (graphics.GetDims() != m_graphics.GetDims()) {
        m_graphics = graphics;
        ++m_presentCount;
        return;
    }
    const CascadeDims dims = m_graphics.GetDims();
    const CascadeRect area = changes.graphics.Intersect({ 0, 0, dims.w, dims.h });
    for (uint32_t row = 0; row < area.h; ++row) {
        const size_t offset = size_t(uint32_t(area.y) + row) * dims.w + uint32_t(area.x);
        std::copy_n(graphics.GetPixels() + offset, area.w, m_graphics.GetPixels() + offset);
    }
    ++m_presentCount;
}

CascadeBitmap HeadlessBackend::ComposeFrame() const
{
    if (m_graphics.IsEmpty())
        return {};
    return CascadeComposeOutput(m_graphics, CascadeShownVideoPlane());
}

bool HeadlessBackend::SaveFramePng(const std::string& path) const
{
    return ComposeFrame().SavePng(path);
}
