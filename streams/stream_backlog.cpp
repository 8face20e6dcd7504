#include "stream_backlog.h"

#include <utility>

void StreamBacklog::append(std::string_view text, uint64_t& clock, size_t maxChunk)
{
    if (!m_chunks.empty() && m_chunks.back().order == clock
        && m_chunks.back().bytes.size() + text.size() <= maxChunk) {
        m_chunks.back().bytes.append(text);
    } else {
        m_chunks.push_back({ ++clock, std::string(text) });
    }
    m_bytes += text.size();
}

void StreamBacklog::putBack(BacklogChunk chunk)
{
    m_bytes += chunk.bytes.size();
    m_chunks.push_front(std::move(chunk));
}

BacklogChunk StreamBacklog::takeFront()
{
    BacklogChunk chunk = std::move(m_chunks.front());
    m_chunks.pop_front();
    m_bytes -= chunk.bytes.size();
    return chunk;
}

void StreamBacklog::clear()
{
    m_chunks.clear();
    m_bytes = 0;
}
