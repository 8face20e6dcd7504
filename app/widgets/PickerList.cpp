#include "PickerList.h"

#include <algorithm>

void PickerList::setEntries(std::vector<PickerEntry> entries)
{
    const PickerEntry* before = currentEntry();
    const auto kept = before ? std::find(entries.begin(), entries.end(), *before) : entries.end();
    m_current = kept == entries.end() ? 0 : uint32_t(kept - entries.begin());
    m_entries = std::move(entries);
    m_first = std::min(m_first, size() > kVisibleRows ? size() - kVisibleRows : 0);
    follow();
}

const PickerEntry* PickerList::currentEntry() const
{
    return m_current < m_entries.size() ? &m_entries[m_current] : nullptr;
}

void PickerList::select(uint32_t index)
{
    if (index >= size())
        return;
    m_current = index;
    follow();
}

void PickerList::step(int direction)
{
    if (empty())
        return;
    m_current = (m_current + (direction > 0 ? 1 : size() - 1)) % size();
    follow();
}

uint32_t PickerList::visibleCount() const
{
    return std::min(size(), kVisibleRows);
}

std::string PickerList::position() const
{
    if (empty())
        return {};
    return std::to_string(m_current + 1) + " of " + std::to_string(size());
}

void PickerList::follow()
{
    if (m_current < m_first)
        m_first = m_current;
    else if (m_current >= m_first + kVisibleRows)
        m_first = m_current + 1 - kVisibleRows;
}
