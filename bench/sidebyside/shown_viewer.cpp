#include "shown_viewer.h"

#include "process_cpu.h"

#include <chrono>
#include <stdexcept>
#include <thread>

ShownViewer::ShownViewer(
    const Viewer& viewer, int port, const std::filesystem::path& dir, NetnsPair* netns)
    : m_running(viewer, port, std::nullopt, dir, netns)
    , m_frames(std::make_unique<FrameCounter>(*m_running.displayName()))
{
    m_running.waitForPicture([this] { return m_frames->frames() > 0; });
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
