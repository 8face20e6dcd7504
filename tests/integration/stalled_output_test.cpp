// The trevalo program is never stopped by its own output. Its standard output or its standard
// error goes into a pipe that nobody reads or a terminal paused with Ctrl-S, from the start or
// from the middle of a session; the desktop still comes, the server going away while the stream
// is blocked still brings the notice, and Exit still ends the program with status 0.
#include "child_process.h"
#include "fake_server.h"
#include "scratch_dir.h"
#include "stream_sinks.h"
#include "x_display.h"
#include "xwd_capture.h"

#include <bit>
#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <thread>

namespace {

using namespace std::chrono_literals;

enum class Blocked { Output, Error };
enum class Sink { FullPipe, PausedTerminal };
enum class From { Start, MidSession };

struct StallCase {
    const char* name;
    Blocked stream;
    Sink sink;
    From from;
};

void PrintTo(const StallCase& stall, std::ostream* out)
{
    *out << stall.name;
}

// The client's SetPixelFormat, the first message after the set-up.
constexpr size_t kSetPixelFormatBytes = 20;

class StalledOutputTest : public testing::TestWithParam<StallCase> {
protected:
    void SetUp() override
    {
        if (GetParam().sink == Sink::FullPipe)
            sink = std::make_unique<PipeSink>();
        else
            sink = std::make_unique<TerminalSink>();
        tv = std::make_unique<XvfbDisplay>(
            ScreenGeometry { 1280, 720, 24 }, scratch.path().string());
    }

    // From now on the sink takes nothing: a full pipe, a paused terminal.
    void block()
    {
        if (auto* pipe = dynamic_cast<PipeSink*>(sink.get()))
            pipe->fill();
        else
            sink->stall();
    }

    void startTrevalo(int port)
    {
        const bool bOutput = GetParam().stream == Blocked::Output;
        trevalo = std::make_unique<ChildProcess>(
            SpawnOptions { .argv = { TREVALO, "127.0.0.1:" + std::to_string(port) },
                .env = { "DISPLAY=" + tv->name(), "XDG_CONFIG_HOME=" + scratch.path().string() },
                .stdoutFd = bOutput ? sink->fd() : -1,
                .stderrFd = bOutput ? -1 : sink->fd() });
    }

    // Waits for a line of standard output, from the sink when that is where it goes.
    bool waitForOutputLine(const std::string& text)
    {
        if (GetParam().stream == Blocked::Output)
            return sink->readUntil(text).find(text) != std::string::npos;
        return trevalo->waitForOutput(text, 20s);
    }

    // Whether the notice's panel, nearly opaque dark blue, shows where no text is; waits up to
    // 15 s for it to be as wanted.
    bool noticeShownWithin(bool bWanted)
    {
        const auto deadline = std::chrono::steady_clock::now() + 15s;
        for (;;) {
            const bool bShown = noticeShown(captureDisplay(tv->name()));
            if (bShown == bWanted || std::chrono::steady_clock::now() > deadline)
                return bShown;
            std::this_thread::sleep_for(100ms);
        }
    }

    static bool noticeShown(const XwdImage& screen)
    {
        const uint32_t pixel = screen.pixels[size_t(360) * size_t(screen.width) + 170];
        const auto channel = [pixel](uint32_t mask) {
            return ((pixel & mask) >> std::countr_zero(mask)) * 255
                / (mask >> std::countr_zero(mask));
        };
        const uint32_t blue = channel(screen.blueMask);
        return channel(screen.redMask) < 30 && channel(screen.greenMask) < 30 && blue > 70
            && blue < 110;
    }

    ScratchDir scratch;
    std::unique_ptr<StreamSink> sink;
    std::unique_ptr<XvfbDisplay> tv;
    std::unique_ptr<ChildProcess> trevalo;
};

TEST_P(StalledOutputTest, TheDesktopAndTheNoticeComeAndExitEndsWithStatusZero)
{
    const StallCase& stall = GetParam();
    if (stall.from == From::Start)
        block();
    auto server = std::make_unique<FakeServer>();
    server->serveSetup(640, 480);
    startTrevalo(server->port());

    // The session runs and the desktop shows: the connecting notice goes.
    ASSERT_TRUE(server->waitForReceived(clientSetupBytes + kSetPixelFormatBytes, 20s));
    if (stall.from == From::MidSession) {
        ASSERT_TRUE(waitForOutputLine("Setup video scaler OK"));
        block();
    }
    EXPECT_FALSE(noticeShownWithin(false)) << "the connecting notice stays";

    // The server goes away while the stream takes nothing: the reconnecting notice comes.
    server.reset();
    EXPECT_TRUE(noticeShownWithin(true)) << "no notice";

    runToEndOnDisplay(tv->name(), { "xdotool", "search", "--sync", "--name", "^Trevalo$" });
    movePointer(tv->name(), 640, 360); // keys go to the window under the pointer
    runToEndOnDisplay(tv->name(), { "xdotool", "key", "Escape" });
    EXPECT_EQ(trevalo->waitForExit(10s), 0);
}

const StallCase kStalls[] = {
    { "OutputIntoAFullPipeFromTheStart", Blocked::Output, Sink::FullPipe, From::Start },
    { "OutputIntoAFullPipeMidSession", Blocked::Output, Sink::FullPipe, From::MidSession },
    { "OutputOnAPausedTerminalFromTheStart", Blocked::Output, Sink::PausedTerminal, From::Start },
    { "OutputOnAPausedTerminalMidSession", Blocked::Output, Sink::PausedTerminal,
        From::MidSession },
    { "ErrorIntoAFullPipeFromTheStart", Blocked::Error, Sink::FullPipe, From::Start },
    { "ErrorIntoAFullPipeMidSession", Blocked::Error, Sink::FullPipe, From::MidSession },
    { "ErrorOnAPausedTerminalFromTheStart", Blocked::Error, Sink::PausedTerminal, From::Start },
    { "ErrorOnAPausedTerminalMidSession", Blocked::Error, Sink::PausedTerminal, From::MidSession },
};

INSTANTIATE_TEST_SUITE_P(Streams, StalledOutputTest, testing::ValuesIn(kStalls),
    [](const testing::TestParamInfo<StallCase>& info) { return std::string(info.param.name); });

} // namespace
