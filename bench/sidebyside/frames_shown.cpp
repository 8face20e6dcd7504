#include "frames_shown.h"

#include "delay_relay.h"
#include "frame_counter.h"
#include "netns_pair.h"
#include "viewers.h"
#include "vnc_servers.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kWarmUp = 2s;
constexpr std::chrono::milliseconds kOneWayDelays[] = { 0ms, 10ms };
const char* const kViewers[] = { "trevalo window", "gvncviewer" };

// A desktop as large as 1080p, at 16 bits so that both viewers take the server's pixels as they
// are, with a terminal over all of it that scrolls 40 lines every 10 ms.
struct ScrollingDesktop {
    ScrollingDesktop(NetnsPair& netns, const std::string& logDir)
    {
        // The terminal too: X clients look for a display's abstract socket first, and in our
        // namespace that name may belong to an X server started elsewhere with its own /tmp.
        netns.onServer([&] {
            server = std::make_unique<XvncServer>(
                VncServerOptions { .screen = { 1920, 1080, 16 } }, logDir);
            terminal = runOnDisplay(server->displayName(),
                { "xterm", "-fn", "fixed", "-geometry", "320x83+0+0", "-e", "sh", "-c",
                    "while :; do seq 1 40; sleep 0.01; done" },
                logDir + "/xterm.log");
        });
    }

    std::unique_ptr<XvncServer> server;
    std::unique_ptr<ChildProcess> terminal;
};

int socketIn(NetnsPair& netns, bool serverSide)
{
    int fd = -1;
    auto make = [&] { fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); };
    serverSide ? netns.onServer(make) : netns.onClient(make);
    if (fd < 0)
        throw std::runtime_error("cannot make a socket in a namespace");
    return fd;
}

sockaddr_in loopback(int port)
{
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    return addr;
}

// A relay from a port on the viewer's loopback to the server on its own; *port gets the first.
std::unique_ptr<DelayRelay> bridge(
    NetnsPair& netns, int serverPort, std::chrono::milliseconds oneWay, int* port)
{
    const int listener = socketIn(netns, false);
    sockaddr_in addr = loopback(0);
    socklen_t len = sizeof addr;
    if (bind(listener, reinterpret_cast<sockaddr*>(&addr), len) != 0 || listen(listener, 1) != 0
        || getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        throw std::runtime_error("cannot listen in the viewer's namespace");
    *port = ntohs(addr.sin_port);
    return std::make_unique<DelayRelay>(
        listener, socketIn(netns, true), loopback(serverPort), oneWay);
}

// The round trip through a relay, as an RFB client sees it: from its version to the server's
// reply, in milliseconds; shows that the delay is there.
double roundTripMs(NetnsPair& netns, int serverPort, std::chrono::milliseconds oneWay)
{
    int port = 0;
    const auto relay = bridge(netns, serverPort, oneWay, &port);
    const int fd = socketIn(netns, false);
    const sockaddr_in addr = loopback(port);
    char version[12];
    const bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0
        && recv(fd, version, sizeof version, MSG_WAITALL) == sizeof version;
    const auto sent = Clock::now();
    char reply;
    const bool answered = connected && send(fd, version, sizeof version, MSG_NOSIGNAL) > 0
        && recv(fd, &reply, 1, 0) == 1;
    const auto elapsed = Clock::now() - sent;
    close(fd);
    if (!answered)
        throw std::runtime_error("no answer through the relay");
    return std::chrono::duration<double, std::milli>(elapsed).count();
}

// Frames a second the viewer's window shows; throws std::runtime_error when it shows none.
double framesPerSecond(NetnsPair& netns, const Viewer& viewer, int serverPort,
    std::chrono::milliseconds oneWay, double seconds, const std::filesystem::path& dir)
{
    int port = 0;
    const auto relay = bridge(netns, serverPort, oneWay, &port);
    RunningViewer running(viewer, port, std::nullopt, dir, &netns);
    FrameCounter counter(*running.displayName());
    running.waitForPicture([&] { return counter.frames() > 0; });
    std::this_thread::sleep_for(kWarmUp);
    const uint64_t before = counter.frames();
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const uint64_t frames = counter.frames() - before;
    return double(frames) / std::chrono::duration<double>(Clock::now() - start).count();
}

// One cell of the table: the figure, or why there is none.
std::string measuredCell(NetnsPair& netns, ScrollingDesktop& desktop, const Viewer& viewer,
    std::chrono::milliseconds oneWay, double seconds, const std::filesystem::path& dir)
{
    try {
        const double fps
            = framesPerSecond(netns, viewer, desktop.server->port(), oneWay, seconds, dir);
        if (!desktop.terminal->running())
            return "(the terminal ended)";
        char figure[32];
        std::snprintf(figure, sizeof figure, "%.1f", fps);
        return figure;
    } catch (const std::exception& e) {
        return std::string("(") + e.what() + ")";
    }
}

} // namespace

void compareFramesShown(double seconds, const ScratchDir& scratch)
{
    std::printf("Frames shown per second: xterm scrolling on Xvnc at 1920 x 1080 (16 bits), "
                "through a relay between network namespaces, %.1f s per run\n\n",
        seconds);
    NetnsPair netns;
    if (!netns.usable()) {
        std::printf("(not measured: %s)\n", netns.reason().c_str());
        return;
    }
    try {
        const std::string logDir = (scratch.path() / "scroll").string();
        std::filesystem::create_directories(logDir);
        ScrollingDesktop desktop(netns, logDir);
        std::printf("%-17s %18s %18s\n", "viewer", "no delay", "20 ms round trip");
        std::printf("%-17s", "round trip (ms)");
        for (const auto oneWay : kOneWayDelays)
            std::printf(" %18.1f", roundTripMs(netns, desktop.server->port(), oneWay));
        std::printf("\n");
        int run = 0;
        for (const char* name : kViewers) {
            std::printf("%-17s", name);
            for (const auto oneWay : kOneWayDelays)
                std::printf(" %18s",
                    measuredCell(netns, desktop, viewerNamed(name), oneWay, seconds,
                        scratch.path() / ("frames" + std::to_string(run++)))
                        .c_str());
            std::printf("\n");
        }
    } catch (const std::exception& e) {
        std::printf("(not measured: %s)\n", e.what());
    }
}
