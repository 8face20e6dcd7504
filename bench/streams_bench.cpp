// The update loop's progress lines beside stdio's buffer, through the output streams' buffer and
// through the engine's own calls (which also let out what stdio holds first): three short lines a
// server message, let out every message (the loop waits for the server between messages) or only
// when the buffer fills (messages that were read ahead), into /dev/null and into a pipe that a
// thread of its own reads. (On a terminal both go line by line, at the terminal's pace.)
#include "output_streams.h"
#include "progress_lines.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <stdio_ext.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr DropTally progressLines { "progress lines", true };

enum class Sink { Null, Pipe };

// The sink's write end, with a reader that takes everything until the process ends.
int openSink(Sink sink)
{
    if (sink == Sink::Null) {
        // As in the viewer, the process has threads, so that stdio locks its streams.
        std::thread([] { pause(); }).detach();
        return open("/dev/null", O_WRONLY | O_CLOEXEC);
    }
    int ends[2];
    if (pipe(ends) != 0)
        return -1;
    const int readEnd = ends[0];
    std::thread([readEnd] {
        char bytes[65536];
        while (read(readEnd, bytes, sizeof bytes) > 0) { }
    }).detach();
    return ends[1];
}

// One message's lines; the wait for the server lets out what is buffered every letOutEvery
// messages (0: never, the buffer goes when full).
template<typename Put, typename LetOut>
void runMessages(benchmark::State& state, int letOutEvery, Put put, LetOut letOut)
{
    int message = 0;
    for (auto _ : state) {
        put("In VNC handler loop\n");
        put("Calling HandleRFBServerMessage...  ");
        put("HandleRFBServerMessage returned.\n");
        if (letOutEvery > 0 && ++message % letOutEvery == 0)
            letOut();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_ProgressLinesStdio(benchmark::State& state, Sink sink, int letOutEvery)
{
    const int fd = openSink(sink);
    FILE* stream = fdopen(fd, "w");
    if (!stream)
        return state.SkipWithError("no sink");
    runMessages(
        state, letOutEvery, [stream](const char* text) { fputs(text, stream); },
        [stream] {
            // As the loop's progress lines did with stdio: only when the stream takes bytes.
            pollfd out { fileno(stream), POLLOUT, 0 };
            if (__fpending(stream) > 0 && poll(&out, 1, 0) == 1 && out.revents == POLLOUT)
                fflush(stream);
        });
    fflush(stream);
}

void BM_ProgressLinesStreams(benchmark::State& state, Sink sink, int letOutEvery)
{
    const int fd = openSink(sink);
    if (fd < 0)
        return state.SkipWithError("no sink");
    OutputStreams& streams = OutputStreams::over(fd, open("/dev/null", O_WRONLY | O_CLOEXEC));
    runMessages(
        state, letOutEvery, [&streams](const char* text) { streams.buffer(text, progressLines); },
        [&streams] { streams.flushIfPossible(); });
    streams.flushIfPossible();
}

// The engine's own calls, with standard output on the sink meanwhile.
void BM_ProgressLinesEngine(benchmark::State& state, Sink sink, int letOutEvery)
{
    const int fd = openSink(sink);
    if (fd < 0)
        return state.SkipWithError("no sink");
    fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    dup2(fd, STDOUT_FILENO);
    runMessages(state, letOutEvery, putProgressLine, showProgressLines);
    endProgressLines();
    dup2(saved, STDOUT_FILENO);
    close(saved);
}

} // namespace

#define PROGRESS_LINE_BENCHMARKS(sink, letOutEvery, name)                                          \
    BENCHMARK_CAPTURE(BM_ProgressLinesStdio, name, Sink::sink, letOutEvery);                       \
    BENCHMARK_CAPTURE(BM_ProgressLinesStreams, name, Sink::sink, letOutEvery);                     \
    BENCHMARK_CAPTURE(BM_ProgressLinesEngine, name, Sink::sink, letOutEvery)

PROGRESS_LINE_BENCHMARKS(Null, 0, null_when_full);
PROGRESS_LINE_BENCHMARKS(Null, 1, null_every_message);
PROGRESS_LINE_BENCHMARKS(Pipe, 0, pipe_when_full);
PROGRESS_LINE_BENCHMARKS(Pipe, 1, pipe_every_message);
