#include "output_streams.h"
#include "pty_session.h"
#include "stream_sinks.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr DropTally progressLines { "progress lines", true };

// A descriptor for the stream a test does not look at; open for the rest of the process.
int nowhere()
{
    return open("/dev/null", O_WRONLY | O_CLOEXEC);
}

// Ten bytes, for n below 10000.
std::string numbered(int n)
{
    char line[32];
    snprintf(line, sizeof line, "line %04d\n", n);
    return line;
}

enum class SinkKind { FullPipe, PausedTerminal };

struct StalledCase {
    StandardStream stream;
    SinkKind sink;
};

std::string caseName(const StalledCase& c)
{
    return std::string(c.stream == StandardStream::Output ? "Output" : "Error")
        + (c.sink == SinkKind::FullPipe ? "IntoAFullPipe" : "OnAPausedTerminal");
}

void PrintTo(const StalledCase& c, std::ostream* os)
{
    *os << caseName(c);
}

std::unique_ptr<StreamSink> makeSink(SinkKind kind)
{
    if (kind == SinkKind::FullPipe)
        return std::make_unique<PipeSink>();
    return std::make_unique<TerminalSink>();
}

OutputStreams& streamsInto(StandardStream stream, const StreamSink& sink)
{
    return stream == StandardStream::Output ? OutputStreams::over(sink.fd(), nowhere())
                                            : OutputStreams::over(nowhere(), sink.fd());
}

class StalledStream : public testing::TestWithParam<StalledCase> { };

struct Note {
    int count;
    std::string dropped; // the tally's words
    size_t length;
};

// The note "(N <dropped> dropped)" and its line end at the start of text, if it starts with one.
std::optional<Note> noteAt(const std::string& text)
{
    int count = 0;
    int wordsAt = 0;
    const size_t end = text.find(" dropped)\n");
    if (sscanf(text.c_str(), "(%d %n", &count, &wordsAt) != 1 || wordsAt == 0
        || end == std::string::npos || end < static_cast<size_t>(wordsAt) || text.find('\n') < end)
        return std::nullopt;
    return Note { count, text.substr(static_cast<size_t>(wordsAt), end - wordsAt),
        end + std::string(" dropped)\n").size() };
}

// A stalled stream keeps a backlog full to within a line, and a chunk more that its writer has
// taken on.
const size_t keptAtLeast = OutputStreams::kBacklogBytes - numbered(0).size();

// Output of numbered lines from 0 up to lines, where a note "(N <dropped> dropped)" stands for
// the N lines missing in its place, then after: every line either came or was noted.
void expectEveryMissingLineNoted(
    const std::string& output, int lines, const std::string& dropped, const std::string& after)
{
    const size_t length = numbered(0).size();
    int next = 0;
    size_t kept = 0;
    size_t at = 0;
    for (;;) {
        const std::string rest = output.substr(at);
        const std::optional<Note> note = noteAt(rest);
        if (next < lines && rest.compare(0, length, numbered(next)) == 0) {
            at += length;
            ++next;
            ++kept;
        } else if (note && note->dropped == dropped) {
            next += note->count;
            at += note->length;
        } else {
            break;
        }
    }
    EXPECT_EQ(next, lines);
    EXPECT_EQ(output.substr(at), after);
    EXPECT_GE(kept * length, keptAtLeast);
}

// Far more than the sink and the backlog hold: each write returns, the backlog goes out once
// the reader takes bytes again, and the next text after it says how many lines were dropped.
TEST_P(StalledStream, KeepsWhatTheBacklogHoldsDropsTheRestAndSaysHowManyOnceItFlowsAgain)
{
    const std::unique_ptr<StreamSink> sink = makeSink(GetParam().sink);
    OutputStreams& streams = streamsInto(GetParam().stream, *sink);
    sink->stall();
    constexpr int lines = 4000;
    for (int n = 0; n < lines; ++n)
        streams.write(GetParam().stream, numbered(n));
    EXPECT_LE(static_cast<size_t>(sink->unread()), 4096u);

    sink->release();
    // Once the backlog has gone out, there is room for the next text.
    sink->readAtLeast(keptAtLeast);
    streams.write(GetParam().stream, "last\n");
    expectEveryMissingLineNoted(sink->readUntil("last\n"), lines, "lines", "last\n");
}

INSTANTIATE_TEST_SUITE_P(Sinks, StalledStream,
    testing::Values(StalledCase { StandardStream::Output, SinkKind::FullPipe },
        StalledCase { StandardStream::Error, SinkKind::FullPipe },
        StalledCase { StandardStream::Output, SinkKind::PausedTerminal },
        StalledCase { StandardStream::Error, SinkKind::PausedTerminal }),
    [](const testing::TestParamInfo<StalledCase>& info) { return caseName(info.param); });

// A diagnostic is often printed between a failing call and the look at its errno; into a file,
// the first write finds out that it is no terminal, which sets errno.
TEST(WrittenText, LeavesErrnoAsTheCallerHadIt)
{
    FILE* file = tmpfile();
    ASSERT_NE(file, nullptr);
    OutputStreams& streams = OutputStreams::over(fileno(file), nowhere());
    errno = EAGAIN;
    streams.write(StandardStream::Output, "read: Resource temporarily unavailable\n");
    EXPECT_EQ(errno, EAGAIN);
    errno = EAGAIN;
    streams.buffer("Calling HandleRFBServerMessage...  ", progressLines);
    streams.endBuffer();
    EXPECT_EQ(errno, EAGAIN);
}

TEST(BufferedOutput, StaysInTheBufferOnAPipeUntilFlushed)
{
    PipeSink sink;
    OutputStreams& streams = OutputStreams::over(sink.fd(), nowhere());
    streams.buffer("In VNC handler loop\n", progressLines);
    streams.buffer("Calling HandleRFBServerMessage...  ", progressLines);
    EXPECT_EQ(sink.unread(), 0);
    streams.flushIfPossible();
    EXPECT_EQ(sink.readUntil("...  "), "In VNC handler loop\nCalling HandleRFBServerMessage...  ");
}

TEST(BufferedOutput, DropsWhatCannotGoOnAStalledPipeAndCountsItInTheTallysWords)
{
    PipeSink sink;
    OutputStreams& streams = OutputStreams::over(sink.fd(), nowhere());
    // Past the full pipe, the backlog and a buffer more; then the end drops the buffer.
    constexpr int lines = 4000;
    for (int n = 0; n < lines; ++n)
        streams.buffer(numbered(n), progressLines);
    streams.endBuffer();
    sink.readAtLeast(keptAtLeast);
    streams.write(StandardStream::Output, "last\n");
    expectEveryMissingLineNoted(sink.readUntil("last\n"), lines, "progress lines", "last\n");
}

TEST(BufferedOutput, GoesOutLineByLineOnATerminal)
{
    TerminalSink sink;
    OutputStreams& streams = OutputStreams::over(sink.fd(), nowhere());
    streams.buffer("Calling HandleRFBServerMessage...  ", progressLines);
    streams.buffer("HandleRFBServerMessage returned.\n", progressLines);
    streams.buffer("In VNC handler loop", progressLines);
    EXPECT_EQ(sink.readUntil("returned.\n"),
        "Calling HandleRFBServerMessage...  HandleRFBServerMessage returned.\n");
}

// Standard output and standard error in one pipe, as "2>&1 | less" has them: a reader sees the
// texts in the order they were written, buffered ones too, also when both wait in backlogs.
TEST(BothStreams, KeepTheirOrderIntoOnePipe)
{
    PipeSink sink;
    OutputStreams& streams = OutputStreams::over(sink.fd(), dup(sink.fd()));
    std::string written;
    // Three times the pipe: the rest waits in both backlogs, which hold it all.
    for (int n = 0; written.size() < 3 * 4096; ++n) {
        const std::string text = numbered(n);
        switch (n % 3) {
        case 0:
            streams.buffer("o " + text, progressLines);
            written += "o " + text;
            break;
        case 1:
            streams.write(StandardStream::Output, "O " + text);
            written += "O " + text;
            break;
        default:
            streams.write(StandardStream::Error, "E " + text);
            written += "E " + text;
            break;
        }
    }
    streams.write(StandardStream::Error, "last\n");
    EXPECT_EQ(sink.readUntil("last\n"), written + "last\n");
}

// A reader that takes a page at a time with pauses, so that the backlog fills and drops, until
// the end mark comes.
class SlowReader {
public:
    explicit SlowReader(int fd)
        : m_thread([this, fd] {
            char bytes[4096];
            for (ssize_t n; !m_done && (n = read(fd, bytes, sizeof bytes)) > 0;) {
                m_output.append(bytes, static_cast<size_t>(n));
                m_done = m_output.find("end\n") != std::string::npos;
                std::this_thread::sleep_for(1ms);
            }
        })
    {
    }
    bool done() const { return m_done; }
    std::string finish()
    {
        m_thread.join();
        return m_output;
    }

private:
    std::atomic<bool> m_done { false };
    std::string m_output;
    std::thread m_thread;
};

struct LineCount {
    long lines = 0;
    long dropped = 0;
};

// Every line of output is whole and comes in its thread's order; counts the lines and those
// the notes say were dropped.
LineCount checkedLines(const std::string& output)
{
    std::map<int, int> lastOfThread;
    LineCount count;
    size_t start = 0;
    for (size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string text = output.substr(start, end - start);
        int thread = 0;
        int n = 0;
        int length = 0;
        const std::optional<Note> note = noteAt(text + "\n");
        if (sscanf(text.c_str(), "t%d %d%n", &thread, &n, &length) == 2
            && static_cast<size_t>(length) == text.size()) {
            const auto last = lastOfThread.find(thread);
            EXPECT_TRUE(last == lastOfThread.end() || last->second < n) << text;
            lastOfThread[thread] = n;
            ++count.lines;
        } else if (note && (note->dropped == "lines" || note->dropped == "end marks")) {
            count.dropped += note->dropped == "lines" ? note->count : 0;
        } else {
            EXPECT_EQ(text, "end") << "a torn or foreign line";
        }
    }
    return count;
}

TEST(BothStreams, TakeManyThreadsAtOnceWithoutTearingALineOrLosingCount)
{
    PipeSink out;
    PipeSink err;
    OutputStreams& streams = OutputStreams::over(out.fd(), err.fd());
    SlowReader outReader(out.readEnd());
    SlowReader errReader(err.readEnd());
    constexpr int threads = 8;
    constexpr int linesEach = 3000;
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t)
        writers.emplace_back([&streams, t] {
            for (int n = 0; n < linesEach; ++n) {
                if (n % 4 == 0)
                    streams.print(StandardStream::Error, "t%d %d\n", t, n);
                else
                    streams.write(StandardStream::Output,
                        "t" + std::to_string(t) + " " + std::to_string(n) + "\n");
            }
        });
    for (std::thread& writer : writers)
        writer.join();
    // The end mark goes out once there is room behind the backlog; its own drops are counted
    // apart, so that the lines' count stays exact.
    constexpr DropTally endMarks { "end marks", true };
    while (!outReader.done() || !errReader.done()) {
        streams.write(StandardStream::Output, "end\n", endMarks);
        streams.write(StandardStream::Error, "end\n", endMarks);
        std::this_thread::sleep_for(20ms);
    }
    const LineCount outCount = checkedLines(outReader.finish());
    const LineCount errCount = checkedLines(errReader.finish());
    EXPECT_EQ(outCount.lines + outCount.dropped, threads * linesEach * 3 / 4);
    EXPECT_EQ(errCount.lines + errCount.dropped, threads * linesEach / 4);
}

// exit() neither waits for a writer blocked on a paused terminal nor trips over it.
TEST(StandardStreams, AProgramEndsAtOnceWithItsStatusWhileAWriterIsBlockedOnAPausedTerminal)
{
    // The program sees its writer blocked in /proc's system call numbers, which under an emulator
    // are the host's.
    if (TREVALO_EMULATOR[0] != '\0')
        GTEST_SKIP() << "the blocked writer is not seen under " << TREVALO_EMULATOR;
    PtySession terminal = PtySession::program({ TREVALO_STALLED_WRITER, "3" });
    // Ctrl-S pauses the terminal's output before the line that lets the program write.
    terminal.type("\x13go\n");
    EXPECT_EQ(terminal.finish(5s), 3);
}

} // namespace
