#include "update_rate.h"

#include "process_cpu.h"

#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kFirstUpdateTimeout = 20s;
// Long enough for a window to be mapped and the first pictures drawn.
constexpr auto kWarmUp = 1s;

struct Sample {
    Clock::time_point when;
    uint64_t updates;
    double cpu;
    double displayCpu;
};

Sample sample(const UpdateServer& server, const RunningViewer& viewer)
{
    const std::optional<pid_t> display = viewer.displayPid();
    return { Clock::now(), server.served(), cpuSeconds(viewer.pid()),
        display ? cpuSeconds(*display) : 0 };
}

// Empty once the viewer takes updates in the encoding, else why it does not.
std::string awaitFirstUpdate(UpdateServer& server, RunningViewer& viewer)
{
    const auto deadline = Clock::now() + kFirstUpdateTimeout;
    while (server.served() == 0) {
        if (!server.failure().empty())
            return server.failure();
        if (!viewer.running())
            return "ended: " + viewer.output().substr(0, 200);
        if (Clock::now() > deadline)
            return "no update within 20 s";
        std::this_thread::sleep_for(10ms);
    }
    return {};
}

} // namespace

UpdateResult measureUpdateRate(UpdateServer& server, const Viewer& viewer, Encoding encoding,
    double seconds, const std::filesystem::path& dir)
{
    server.serve(encoding);
    try {
        RunningViewer running(viewer, server.port(), encoding, dir);
        if (std::string why = awaitFirstUpdate(server, running); !why.empty())
            return { std::nullopt, why };
        std::this_thread::sleep_for(kWarmUp);
        const Sample start = sample(server, running);
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        const Sample end = sample(server, running);
        if (!running.running() || !server.failure().empty())
            return { std::nullopt, "stopped during the run: " + server.failure() };
        const double updates = double(end.updates - start.updates);
        if (updates == 0)
            return { std::nullopt, "took no update during the run" };
        const double elapsed = std::chrono::duration<double>(end.when - start.when).count();
        UpdateFigures figures { server.clientFormat(), updates / elapsed,
            1000 * (end.cpu - start.cpu) / updates, std::nullopt };
        if (running.displayPid())
            figures.displayCpuMsPerUpdate = 1000 * (end.displayCpu - start.displayCpu) / updates;
        return { figures, {} };
    } catch (const std::exception& e) {
        return { std::nullopt, e.what() };
    }
}
