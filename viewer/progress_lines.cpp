#include "progress_lines.h"

#include "output_streams.h"
#include "stream_descriptor.h"

#include <cstdio>
#include <stdio_ext.h>
#include <unistd.h>

namespace {

// Each of the loop's texts is a progress line, also those without a line end.
constexpr DropTally progressLines { "progress lines", true };

// Where the loop lets its lines out, what the engine printed through stdio's buffer goes out
// first and whole, when standard output takes it at once: it reaches the same reader by another
// buffer.
void letStdioTextGoFirst()
{
    flockfile(stdout);
    if (__fpending(stdout) > 0 && takesBytesAtOnce(STDOUT_FILENO)) {
        fflush(stdout);
    }
    funlockfile(stdout);
}

} // namespace

void putProgressLine(const char* text)
{
    OutputStreams::standard().buffer(text, progressLines);
}

void showProgressLines()
{
    letStdioTextGoFirst();
    OutputStreams::standard().flushIfPossible();
}

void endProgressLines()
{
    letStdioTextGoFirst();
    OutputStreams::standard().endBuffer();
}
