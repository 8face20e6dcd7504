// Standard output and standard error for every thread, never blocking it: each text either goes
// out at once (when poll says the stream takes bytes now), or waits in a small bounded backlog
// that a writer thread of the stream writes, in order, whenever the stream takes bytes again, or,
// when the backlog is full, is dropped and counted. The next text that goes out on that stream is
// preceded by a note of what was dropped, "(N lines dropped)". What goes out keeps the order in
// which the program wrote it, within a stream and across the two when they reach the same reader
// (one terminal, one pipe), as far as dropping allows.
//
// Blocking writes happen only on the writer threads, which nobody waits for: not a stop, not the
// program's exit. The streams and their writers live until the process ends and are never
// destroyed, so that a writer still blocked in write() at exit touches nothing that exit()
// tears down; exit() neither waits for it nor writes anything that could block (it lets out what
// the streams of standard() take at once, as flushIfPossible does). Nothing goes through stdio.
// A forked child starts with an empty backlog (its parent writes that) and starts no writer (it
// may only make async-signal-safe calls): what it cannot write at once waits for flushIfPossible,
// or is dropped. A socket never raises SIGPIPE; a pipe whose reader goes between the poll and the
// write still can, as it would with stdio.
//
// Any thread; every call takes the streams' one lock, never across a write that may block, and
// leaves errno as it found it.
#pragma once

#include "dropped_text.h"
#include "stream_backlog.h"
#include "stream_descriptor.h"

#include <condition_variable>
#include <cstdarg>
#include <mutex>
#include <string>
#include <string_view>

enum class StandardStream { Output, Error };

class OutputStreams {
public:
    static constexpr size_t kBacklogBytes = 16 * 1024; // for each stream
    static constexpr size_t kBufferBytes = 4096;

    // Over standard output and standard error (descriptors 1 and 2).
    static OutputStreams& standard();
    // Over two other descriptors, which the caller keeps open for the rest of the process: for
    // tests. Lives until the process ends, as standard() does.
    static OutputStreams& over(int outputFd, int errorFd);

    OutputStreams(const OutputStreams&) = delete;
    OutputStreams& operator=(const OutputStreams&) = delete;

    // Puts text on stream; what it drops is counted under tally.
    void write(StandardStream stream, std::string_view text, const DropTally& tally = droppedLines);
    void print(StandardStream stream, const char* format, ...)
        __attribute__((format(printf, 3, 4)));
    void printList(StandardStream stream, const char* format, va_list args)
        __attribute__((format(printf, 3, 0)));

    // Standard output buffered, as cheap as stdio's buffer for frequent short lines: text stays
    // in a buffer of kBufferBytes until that is full, a line ends on a terminal, flushIfPossible
    // or endBuffer is called, or the program writes anything else (which keeps the order). Then
    // the buffer goes the way of a written text; when it can go nowhere it stays, and the text
    // that does not fit beside it is dropped and counted under tally.
    void buffer(std::string_view text, const DropTally& tally);
    // Lets out the buffer, and whatever of the backlogs the streams take at once; never blocks.
    void flushIfPossible();
    // As flushIfPossible, except that a buffer that can go nowhere is dropped and counted.
    void endBuffer();

private:
    struct Lane {
        explicit Lane(int fd)
            : descriptor(fd)
            , leadsToTerminal(isTerminal(fd))
        {
        }
        int fd() const { return descriptor.fd(); }
        // Used only by the thread that holds the claim below.
        StreamDescriptor descriptor;
        // What the descriptor led to at the last write: a terminal takes buffered text line by
        // line.
        bool leadsToTerminal;
        StreamBacklog backlog { kBacklogBytes };
        DroppedText dropped;
        // A thread writes a chunk of this stream outside the lock, taken at writingOrder.
        bool writing = false;
        uint64_t writingOrder = 0;
        bool writerStarted = false;
    };
    struct Buffer {
        std::string text;
        const DropTally* tally = nullptr;
        unsigned texts = 0;
    };
    enum class WhenStuck { Keep, Drop };

    OutputStreams(int outputFd, int errorFd);

    Lane& lane(StandardStream stream)
    {
        return stream == StandardStream::Output ? m_output : m_error;
    }
    Lane& otherLane(const Lane& lane) { return &lane == &m_output ? m_error : m_output; }

    // Rules for the program's threads (output_streams.cpp).
    bool goesOutNow(Lane& lane);
    bool take(std::unique_lock<std::mutex>& lock, Lane& lane, std::string_view text);
    size_t writeClaimed(std::unique_lock<std::mutex>& lock, Lane& lane, uint64_t order,
        std::string_view first, std::string_view second = {});
    void putBackUnwritten(Lane& lane, uint64_t order, std::string_view first,
        std::string_view second, size_t written);
    bool letBufferOut(std::unique_lock<std::mutex>& lock, WhenStuck whenStuck);
    void writeBacklogNow(std::unique_lock<std::mutex>& lock, Lane& lane);
    bool earlierTextWaits(Lane& lane, uint64_t order);
    bool frontMayGo(Lane& lane);

    // The writer threads and forking (output_writer.cpp).
    void startWriter(Lane& lane);
    void runWriter(Lane& lane);
    static void registerForFork(OutputStreams& streams);
    static void lockAllForFork();
    static void unlockAllAfterFork(bool inChild);
    void unlockAfterFork(bool inChild);

    std::mutex m_lock;
    // Made anew, without destroying it, in a forked child, where it would still count the
    // parent's waiting writers.
    std::condition_variable m_changed;
    // The order of the last text taken by either stream.
    uint64_t m_clock = 0;
    Lane m_output;
    Lane m_error;
    Buffer m_buffer;
    OutputStreams* m_nextForFork = nullptr;

    // True in a forked child, where no writer starts; written only by the fork handlers.
    static bool s_inForkedChild;
    static const bool s_forksHandled;
};

// printf on standard output and standard error through OutputStreams::standard().
void printOutput(const char* format, ...) __attribute__((format(printf, 1, 2)));
void printError(const char* format, ...) __attribute__((format(printf, 1, 2)));
