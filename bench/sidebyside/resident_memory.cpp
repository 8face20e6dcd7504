#include "resident_memory.h"

#include "shown_viewer.h"
#include "vnc_servers.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr auto kSettle = 2s;
constexpr ScreenGeometry kDesktops[] = { { 1280, 720, 24 }, { 1920, 1080, 24 } };

// The files of Mesa's GL driver and of the LLVM it compiles with, and what only they load.
constexpr const char* kGlDriverFiles[] = { "/dri/", "libLLVM", "libgallium", "libGL", "libEGL",
    "libglapi", "libgbm", "libdrm", "libxcb-glx", "libxcb-dri", "libxshmfence", "libz3",
    "libsensors", "libelf", "libedit", "libxml2", "libicu" };

// The resident kilobytes of a process, by where they are mapped from.
struct ResidentSplit {
    long total = 0;
    long anonymous = 0; // heap, stacks and anonymous mappings
    long glDriverFiles = 0;
    long otherFiles = 0;
};

bool isGlDriverFile(const std::string& path)
{
    for (const char* part : kGlDriverFiles)
        if (path.find(part) != std::string::npos)
            return true;
    return false;
}

ResidentSplit residentSplit(pid_t pid)
{
    std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
    ResidentSplit split;
    std::string line;
    std::string path;
    while (std::getline(smaps, line)) {
        std::istringstream fields(line);
        std::string first;
        fields >> first;
        if (first == "Rss:") {
            long kb = 0;
            fields >> kb;
            split.total += kb;
            const bool bFile = !path.empty() && path[0] == '/';
            (bFile ? (isGlDriverFile(path) ? split.glDriverFiles : split.otherFiles)
                   : split.anonymous)
                += kb;
        } else if (first.find('-') != std::string::npos && first.back() != ':') {
            // A mapping's first line: range, permissions, offset, device, inode, path.
            std::string skip;
            fields >> skip >> skip >> skip >> skip;
            std::getline(fields >> std::ws, path);
        }
    }
    return split;
}

// The viewers measured, ours first; the last shows the trevalo window without a GL driver.
std::vector<Viewer> measuredViewers()
{
    Viewer noGl = viewerNamed("trevalo window");
    noGl.name = "trevalo, no GL";
    noGl.env = { "SDL_RENDER_DRIVER=software", "SDL_FRAMEBUFFER_ACCELERATION=0" };
    return { viewerNamed("trevalo-snapshot"), viewerNamed("trevalo window"), noGl,
        viewerNamed("gvncviewer"), viewerNamed("xtigervncviewer") };
}

ResidentSplit measure(const Viewer& viewer, int port, const std::filesystem::path& dir)
{
    if (!viewer.screen) {
        RunningViewer running(viewer, port, std::nullopt, dir);
        std::this_thread::sleep_for(kSettle * 2);
        if (!running.running())
            throw std::runtime_error("ended: " + running.output().substr(0, 200));
        return residentSplit(running.pid());
    }
    ShownViewer shown(viewer, port, dir);
    std::this_thread::sleep_for(kSettle);
    if (!shown.running().running())
        throw std::runtime_error("ended during the run");
    return residentSplit(shown.running().pid());
}

double mb(long kb)
{
    return double(kb) / 1024;
}

} // namespace

void compareResidentMemory(const ScratchDir& scratch)
{
    std::printf("Resident memory (MB) showing the test desktop on Xvnc, on loopback; anonymous "
                "memory, the GL driver's files and the other files, from /proc/PID/smaps\n\n");
    std::printf("%-17s %-9s %8s %10s %10s %10s\n", "viewer", "desktop", "resident", "anonymous",
        "GL files", "other files");
    int run = 0;
    for (const ScreenGeometry& screen : kDesktops) {
        try {
            const std::string logDir = (scratch.path() / ("memory" + std::to_string(run))).string();
            std::filesystem::create_directories(logDir);
            XvncServer server(VncServerOptions { .screen = screen }, logDir);
            const auto background = startTestDesktop(server.displayName());
            for (const Viewer& viewer : measuredViewers()) {
                std::printf("%-17s %4dx%-4d", viewer.name.c_str(), screen.width, screen.height);
                try {
                    const ResidentSplit s = measure(viewer, server.port(),
                        scratch.path() / ("memory-viewer" + std::to_string(run++)));
                    std::printf(" %8.1f %10.1f %10.1f %10.1f\n", mb(s.total), mb(s.anonymous),
                        mb(s.glDriverFiles), mb(s.otherFiles));
                } catch (const std::exception& e) {
                    std::printf(" (%s)\n", e.what());
                }
            }
        } catch (const std::exception& e) {
            std::printf("(not measured: %s)\n", e.what());
        }
    }
}
