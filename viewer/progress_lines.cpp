#include "progress_lines.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <stdio_ext.h>
#include <unistd.h>

namespace {

// Lines dropped since the last one that went out, from whichever session: standard output is
// the process's, and so is this count. It changes only under standard output's lock; atomic,
// since ThreadSanitizer does not see that lock.
std::atomic<int> droppedLines { 0 };

// True when standard output takes what stdio's buffer holds without blocking: a pipe or socket
// with room for it, a terminal that is not paused, a file. Its reader being gone counts as not.
bool takesBytesAtOnce()
{
    pollfd out { STDOUT_FILENO, POLLOUT, 0 };
    return poll(&out, 1, 0) == 1 && out.revents == POLLOUT;
}

// True when putting length more bytes would make stdio write to standard output: the buffer
// would be full, or a line ends on a line-buffered stream (a terminal).
bool wouldWrite(size_t length, bool endsLine)
{
    return __fpending(stdout) + length >= __fbufsize(stdout) || (endsLine && __flbf(stdout));
}

} // namespace

void putProgressLine(const char* text)
{
    flockfile(stdout);
    char note[48] = "";
    if (droppedLines > 0) {
        snprintf(note, sizeof note, "(%d progress lines dropped)\n", droppedLines.load());
    }
    const size_t length = strlen(note) + strlen(text);
    const bool endsLine = note[0] != '\0' || strchr(text, '\n');
    if (wouldWrite(length, endsLine)) {
        if (!takesBytesAtOnce()) {
            ++droppedLines;
            funlockfile(stdout);
            return;
        }
        // At most one buffer's worth, which standard output takes at once; the line then fits.
        fflush(stdout);
    }
    fputs(note, stdout);
    fputs(text, stdout);
    droppedLines = 0;
    funlockfile(stdout);
}

void showProgressLines()
{
    flockfile(stdout);
    if (__fpending(stdout) > 0 && takesBytesAtOnce()) {
        fflush(stdout);
    }
    funlockfile(stdout);
}

void endProgressLines()
{
    flockfile(stdout);
    if (takesBytesAtOnce()) {
        fflush(stdout);
    } else {
        __fpurge(stdout);
    }
    droppedLines = 0;
    funlockfile(stdout);
}
