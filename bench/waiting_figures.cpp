// waiting-figures: the CPU the trevalo program uses while the TV only waits, in a real window
// under Xvfb: "Connecting to …" with its spinner (a server that accepts and never answers),
// the reconnecting notice (a server that went away) and the picker. Read from /proc over ten
// seconds each; it asserts nothing. An optional argument names another trevalo program to
// measure the same way.
#include "child_process.h"
#include "fake_server.h"
#include "process_cpu.h"
#include "scratch_dir.h"
#include "x_display.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kMeasured = 10s;

std::string program = TREVALO;

std::unique_ptr<ChildProcess> startTrevalo(
    const XvfbDisplay& tv, const ScratchDir& scratch, const std::vector<std::string>& args)
{
    std::vector<std::string> argv = { program };
    argv.insert(argv.end(), args.begin(), args.end());
    return std::make_unique<ChildProcess>(SpawnOptions { .argv = argv,
        .env = { "DISPLAY=" + tv.name(), "XDG_CONFIG_HOME=" + scratch.path().string() },
        .stderrPath = scratch.file("trevalo.err") });
}

// Percent of one core the program uses over the measured time, once it has settled.
void report(const char* what, ChildProcess& trevalo)
{
    std::this_thread::sleep_for(1s);
    const double before = cpuSeconds(trevalo.pid());
    const auto start = Clock::now();
    std::this_thread::sleep_for(kMeasured);
    const double used = cpuSeconds(trevalo.pid()) - before;
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("%-36s %6.2f %% of one core (%.3f s CPU in %.1f s)\n", what, 100 * used / seconds,
        used, seconds);
    trevalo.sendSignal(SIGTERM);
    trevalo.waitForExit(10s);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1)
        program = argv[1];
    setvbuf(stdout, nullptr, _IOLBF, 0);
    ScratchDir scratch;
    XvfbDisplay tv({ 1280, 720, 24 }, scratch.path().string());
    std::printf("CPU of %s while the TV waits, 1280 x 720 under Xvfb\n", program.c_str());
    {
        FakeServer silent; // accepts, never answers
        auto trevalo
            = startTrevalo(tv, scratch, { silent.host() + ":" + std::to_string(silent.port()) });
        trevalo->waitForOutput("Initializing connection...", 10s);
        report("connecting (the spinner turning)", *trevalo);
    }
    {
        auto server = std::make_unique<FakeServer>();
        server->serveSetup(640, 480);
        auto trevalo
            = startTrevalo(tv, scratch, { server->host() + ":" + std::to_string(server->port()) });
        trevalo->waitForOutput("HandleRFBServerMessage", 10s);
        server.reset(); // gone, and its port refuses from now on
        trevalo->waitForOutput("Reconnecting in", 10s);
        report("reconnecting", *trevalo);
    }
    {
        auto trevalo = startTrevalo(tv, scratch, {});
        trevalo->waitForOutput("Couldn't connect, asking for user input", 10s);
        report("the picker", *trevalo);
    }
    return 0;
}
