#include "progress_lines.h"

#include "output_streams.h"

namespace {

// Each of the loop's texts is a progress line, also those without a line end.
constexpr DropTally progressLines { "progress lines", true };

} // namespace

void putProgressLine(const char* text)
{
    OutputStreams::standard().buffer(text, progressLines);
}

void showProgressLines()
{
    OutputStreams::standard().flushIfPossible();
}

void endProgressLines()
{
    OutputStreams::standard().endBuffer();
}
