// What a stream has dropped since the last text it let out, and the note that says so before the
// next one: "(N lines dropped)", or in another tally's words. One owner (a stream, under its
// lock); no thread of its own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// How dropped text is counted and named in its note "(N <what> dropped)". Tallies have static
// storage: a stream keeps a pointer to each one it has counted.
struct DropTally {
    const char* what;
    // True: every dropped text counts as one line, whatever it holds (a caller whose texts are
    // its lines, some without a line end). False: line ends count, and an unfinished line as one.
    bool textIsALine;
};

inline constexpr DropTally droppedLines { "lines", false };

class DroppedText {
public:
    // Counts text under tally; texts is how many texts of the caller it held.
    void add(std::string_view text, const DropTally& tally, unsigned texts = 1);
    // The note of everything counted, a line for each tally in the order of their first drop;
    // empty when nothing was dropped.
    std::string note() const;
    // The note, and the count starts again.
    std::string take();
    // Counts again what earlier had counted before this count started, ahead of it.
    void addEarlier(const DroppedText& earlier);

private:
    struct Count {
        const DropTally* tally;
        unsigned long lines;
        bool unfinishedLine;
    };
    // More tallies than this on one stream are counted under the first.
    static constexpr size_t kTallies = 4;

    Count& countOf(const DropTally& tally);

    Count m_counts[kTallies] {};
    size_t m_used = 0;
};
