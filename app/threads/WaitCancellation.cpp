#include "WaitCancellation.h"

#include <utility>

WaitCancellation::WaitCancellation(WaitCancellation& parent)
    : m_parent(&parent)
{
    m_parentKey = parent.subscribe([this] { cancel(); });
}

WaitCancellation::~WaitCancellation()
{
    if (m_parent)
        m_parent->unsubscribe(m_parentKey);
}

void WaitCancellation::cancel()
{
    const std::lock_guard lock(m_lock);
    if (m_cancelled)
        return;
    m_cancelled = true;
    for (auto& [key, wake] : m_wakes)
        wake();
    m_wakes.clear();
}

bool WaitCancellation::cancelled() const
{
    const std::lock_guard lock(m_lock);
    return m_cancelled;
}

uint64_t WaitCancellation::subscribe(std::function<void()> wake) const
{
    const std::lock_guard lock(m_lock);
    if (m_cancelled) {
        wake();
        return 0;
    }
    m_wakes.emplace(++m_lastKey, std::move(wake));
    return m_lastKey;
}

void WaitCancellation::unsubscribe(uint64_t key) const
{
    const std::lock_guard lock(m_lock);
    m_wakes.erase(key);
}
