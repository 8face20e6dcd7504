#include "shown_viewer.h"

#include "process_cpu.h"

#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr auto kFirstFrameTimeout = 20s;

} // namespace

ShownViewer::ShownViewer(
    const Viewer& viewer, int port, const std::filesystem::path& dir, NetnsPair* netns)
    : m_running(viewer, port, std::nullopt, dir, netns)
    , m_frames(std::make_unique<FrameCounter>(*m_running.displayName()))
{
    const auto deadline = std::chrono::steady_clock::now() + kFirstFrameTimeout;
    while (m_frames->frames() == 0 && m_running.running()
        && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    if (!m_running.running())
        throw std::runtime_error("ended: " + m_running.output().substr(0, 200));
    if (m_frames->frames() == 0)
        throw std::runtime_error("no picture within 20 s");
}

ShownFigures ShownViewer::measure(std::chrono::milliseconds warmUp, double seconds)
{
    std::this_thread::sleep_for(warmUp);
    const pid_t display = *m_running.displayPid();
    const uint64_t framesBefore = m_frames->frames();
    const double viewerBefore = cpuSeconds(m_running.pid()), displayBefore = cpuSeconds(display);
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double viewer = cpuSeconds(m_running.pid()) - viewerBefore;
    const double displayUsed = cpuSeconds(display) - displayBefore;
    const uint64_t frames = m_frames->frames() - framesBefore;
    const double elapsed
        = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!m_running.running())
        throw std::runtime_error("ended during the run");
    return { double(frames) / elapsed, 100 * viewer / elapsed, 100 * displayUsed / elapsed };
}
