// The picker's choices in the order shown, which one is current and which of them are in view:
// at most five rows, the view moving only as far as it takes to keep the current choice in it.
// The entries come in sections by kind (the stored servers, then "Add a server…"), so that
// another list of servers can be shown among them. A plain value; framework thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PickerEntry {
    enum class Kind { Stored, Add };
    Kind kind = Kind::Stored;
    std::string label; // a stored server's name as the user sees it (host:display)
    bool operator==(const PickerEntry&) const = default;
};

class PickerList {
public:
    static constexpr uint32_t kVisibleRows = 5;

    // Replaces the entries; the current choice stays on an entry equal to the one it was on,
    // else goes to the first.
    void setEntries(std::vector<PickerEntry> entries);
    const std::vector<PickerEntry>& entries() const { return m_entries; }
    bool empty() const { return m_entries.empty(); }
    uint32_t size() const { return uint32_t(m_entries.size()); }

    uint32_t current() const { return m_current; }
    const PickerEntry* currentEntry() const;
    // Makes index current; an index past the end is ignored.
    void select(uint32_t index);
    // Moves the current choice by one (+1 down, -1 up), wrapping round at either end.
    void step(int direction);

    uint32_t firstVisible() const { return m_first; }
    uint32_t visibleCount() const;
    // Where the current choice stands, "2 of 7"; empty for no entries.
    std::string position() const;

private:
    // Moves the view as little as it takes to show the current choice.
    void follow();

    std::vector<PickerEntry> m_entries;
    uint32_t m_current = 0;
    uint32_t m_first = 0;
};
