// A stream's file descriptor as the streams write it. The program's threads only ever write what
// the file takes without waiting: a pipe, after poll has found room, at most kMostInOneWrite
// bytes, which a pipe with room takes whole; a socket with MSG_DONTWAIT; a terminal through a
// description of its own opened non-blocking (a terminal whose reader lags has room for less than
// poll promises), or, where that cannot be opened, not at all; a file as it is. Only the writer
// thread writes in the blocking way. What the descriptor leads to is found out at the first write,
// again before each write to a terminal (its own description must still be the descriptor's), and
// after a write that failed, since the descriptor may have been replaced meanwhile (dup2).
// Used by one thread at a time: the one that holds its stream's claim to write.
#pragma once

#include <cstddef>
#include <limits.h>
#include <string_view>
#include <sys/types.h>

// The most one write passes: a pipe with any room takes that much at once, and whole.
constexpr size_t kMostInOneWrite = PIPE_BUF;

class StreamDescriptor {
public:
    explicit StreamDescriptor(int fd)
        : m_fd(fd)
    {
    }
    StreamDescriptor(const StreamDescriptor&) = delete;
    StreamDescriptor& operator=(const StreamDescriptor&) = delete;

    int fd() const { return m_fd; }

    // One write of first then second, at most kMostInOneWrite bytes of them together, that never
    // waits; the number of bytes written, 0 when none were.
    size_t writeAtOnce(std::string_view first, std::string_view second = {});
    // Writes all of bytes, waiting as long as it takes; a reader that has gone or an error is
    // retried every second, in case the descriptor comes to lead somewhere else. Only the
    // writer thread calls this.
    void writeWhenTaken(std::string_view bytes);
    // True when the descriptor led to a terminal at the last write; found out now before the
    // first.
    bool leadsToTerminal();
    // A forked child keeps the descriptor and gives up what was found out about it.
    void forget();

private:
    enum class Kind { Pipe, Socket, Terminal, Other };

    // Finds out what the descriptor leads to, when that is not known or may have changed.
    void lookAgainIfNeeded();
    void lookAgain();
    ssize_t writeParts(std::string_view first, std::string_view second, bool waiting);

    const int m_fd;
    Kind m_kind = Kind::Other;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    bool m_known = false;
    // The terminal's own non-blocking description; -1 when there is none.
    int m_terminal = -1;
};

// True when fd takes bytes now without blocking: a pipe or socket with room, a terminal that is
// not paused, a file. A reader that has gone, or a closed descriptor, counts as not.
bool takesBytesAtOnce(int fd);

// True when both descriptors lead to the same file, pipe, socket or terminal, so that a reader
// sees what both write in the order it was written.
bool reachTheSameReader(int fd, int otherFd);

bool isTerminal(int fd);
