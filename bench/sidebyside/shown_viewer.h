// A viewer in a window against a server, once its first frame is on its display, with the frames
// counted from then on and its CPU time and its X server's read from /proc.
#pragma once

#include "frame_counter.h"
#include "viewers.h"

#include <chrono>
#include <filesystem>
#include <memory>

// What a viewer's window did during a run: frames shown a second, and the CPU it and its X
// server used, in percent of one core.
struct ShownFigures {
    double framesPerSecond;
    double viewerCpuPercent;
    double displayCpuPercent;
};

class ShownViewer {
public:
    // Starts viewer against 127.0.0.1:port (in netns's client namespace when given) and waits up
    // to 20 s for its first frame. Throws std::runtime_error when it ends or shows nothing.
    ShownViewer(const Viewer& viewer, int port, const std::filesystem::path& dir,
        NetnsPair* netns = nullptr);

    RunningViewer& running() { return m_running; }
    const FrameCounter& frames() const { return *m_frames; }
    std::string displayName() const { return *m_running.displayName(); }
    // Waits for warmUp, then measures for seconds. Throws std::runtime_error when the viewer
    // ended meanwhile.
    ShownFigures measure(std::chrono::milliseconds warmUp, double seconds);

private:
    RunningViewer m_running;
    std::unique_ptr<FrameCounter> m_frames;
};
