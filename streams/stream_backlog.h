// The text a stream has taken but not written yet, in order, bounded in bytes. Each chunk carries
// the number of the moment it was taken, so that two streams that reach the same reader can be
// written in the order the program wrote them. One owner (a stream, under its lock).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

struct BacklogChunk {
    uint64_t order; // when it was taken: a larger number came later
    std::string bytes;
};

class StreamBacklog {
public:
    explicit StreamBacklog(size_t capacity)
        : m_capacity(capacity)
    {
    }

    bool empty() const { return m_chunks.empty(); }
    bool hasRoomFor(size_t length) const { return m_bytes + length <= m_capacity; }
    uint64_t frontOrder() const { return m_chunks.front().order; }

    // Appends text as taken now. clock is the order of the last text taken by any stream that
    // shares it; it moves on unless the text joins the last chunk, which it does while that chunk
    // is the last text taken and stays within maxChunk bytes.
    void append(std::string_view text, uint64_t& clock, size_t maxChunk);
    // Puts back the part of a chunk that could not be written: it goes first, room or not,
    // since it was taken already.
    void putBack(BacklogChunk chunk);
    BacklogChunk takeFront();
    // Forgets everything, as a forked child does with what its parent will write.
    void clear();

private:
    std::deque<BacklogChunk> m_chunks;
    size_t m_bytes = 0;
    size_t m_capacity;
};
