#include "dropped_text.h"

#include <algorithm>
#include <cstdio>

DroppedText::Count& DroppedText::countOf(const DropTally& tally)
{
    for (size_t i = 0; i < m_used; ++i) {
        if (m_counts[i].tally == &tally) {
            return m_counts[i];
        }
    }
    if (m_used == kTallies) {
        return m_counts[0];
    }
    m_counts[m_used] = { &tally, 0, false };
    return m_counts[m_used++];
}

void DroppedText::add(std::string_view text, const DropTally& tally, unsigned texts)
{
    if (texts == 0 || (text.empty() && !tally.textIsALine)) {
        return;
    }
    Count& count = countOf(tally);
    if (tally.textIsALine) {
        count.lines += texts;
        return;
    }
    count.lines += static_cast<unsigned long>(std::count(text.begin(), text.end(), '\n'));
    const size_t lastEnd = text.rfind('\n');
    if (lastEnd != std::string_view::npos) {
        count.unfinishedLine = lastEnd + 1 < text.size();
    } else if (!text.empty()) {
        count.unfinishedLine = true;
    }
}

std::string DroppedText::note() const
{
    std::string note;
    for (size_t i = 0; i < m_used; ++i) {
        const Count& count = m_counts[i];
        char line[96];
        snprintf(line, sizeof line, "(%lu %s dropped)\n", count.lines + count.unfinishedLine,
            count.tally->what);
        note += line;
    }
    return note;
}

std::string DroppedText::take()
{
    std::string taken = note();
    m_used = 0;
    return taken;
}

void DroppedText::addEarlier(const DroppedText& earlier)
{
    DroppedText both = earlier;
    for (size_t i = 0; i < m_used; ++i) {
        Count& count = both.countOf(*m_counts[i].tally);
        count.lines += m_counts[i].lines;
        count.unfinishedLine = count.unfinishedLine || m_counts[i].unfinishedLine;
    }
    *this = both;
}
