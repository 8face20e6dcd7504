#include "limited_link.h"

#include "delay_relay.h"
#include "frame_counter.h"
#include "netns_pair.h"
#include "slide_counter.h"
#include "viewers.h"
#include "vnc_servers.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Long enough for each viewer to have chosen its JPEG quality from what it measured.
constexpr auto kWarmUp = 3s;
constexpr ScreenGeometry kScreen { 1280, 720, 24 };
constexpr auto kSlideInterval = 250ms;
const char* const kViewers[] = { "trevalo window", "gvncviewer", "xtigervncviewer" };

struct Link {
    const char* name;
    const char* rate; // tc's form
    std::chrono::milliseconds roundTrip;
};

constexpr Link kLinks[] = {
    { "2 Mbit/s, 20 ms", "2mbit", 20ms },
    { "2 Mbit/s, 80 ms", "2mbit", 80ms },
    { "20 Mbit/s, 20 ms", "20mbit", 20ms },
    { "20 Mbit/s, 80 ms", "20mbit", 80ms },
};

struct Content {
    const char* name;
    std::function<std::unique_ptr<ChildProcess>(const std::string& display, const std::string& log)>
        start;
    bool slides; // changes are whole slides shown; else frames drawn
};

const Content kContents[] = {
    { "photo slideshow",
        [](const std::string& display, const std::string&) {
            return startSlideshow(display, kSlideInterval);
        },
        true },
    { "scrolling terminal",
        [](const std::string& display, const std::string& log) {
            return runOnDisplay(display,
                { "xterm", "-fn", "fixed", "-geometry", "212x58+0+0", "-e", "sh", "-c",
                    "while :; do seq 1 20; sleep 0.02; done" },
                log);
        },
        false },
};

// What one viewer did on one link.
struct Figures {
    double changesPerSecond;
    double bytesPerSecond;
};

int socketIn(NetnsPair& netns)
{
    int fd = -1;
    netns.onServer([&] { fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); });
    if (fd < 0)
        throw std::runtime_error("cannot make a socket in the server's namespace");
    return fd;
}

sockaddr_in address(const char* host, int port)
{
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    inet_pton(AF_INET, host, &addr.sin_addr);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    return addr;
}

// A relay on the server's side of the link, where the viewer connects across the veth pair: so
// that the viewer sees another machine, and its bytes cross the rate limit. Its port is above
// 5900, as gvncviewer takes a display number; *port gets it.
std::unique_ptr<DelayRelay> relayAcrossTheLink(
    NetnsPair& netns, int serverPort, std::chrono::milliseconds roundTrip, int* port)
{
    const int listener = socketIn(netns);
    for (*port = 5901; *port < 6000; ++*port) {
        sockaddr_in addr = address(NetnsPair::serverAddress, *port);
        if (bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0)
            break;
    }
    if (*port == 6000 || listen(listener, 1) != 0)
        throw std::runtime_error("cannot listen in the server's namespace");
    return std::make_unique<DelayRelay>(
        listener, socketIn(netns), address("127.0.0.1", serverPort), roundTrip / 2);
}

// The picture changes a viewer shows: whole slides, or frames drawn.
class ChangeCounter {
public:
    ChangeCounter(const std::string& display, bool slides)
    {
        if (slides)
            m_slides = std::make_unique<SlideCounter>(display, kScreen.width, kScreen.height);
        else
            m_frames = std::make_unique<FrameCounter>(display);
    }
    uint64_t changes() const { return m_slides ? m_slides->slides() : m_frames->frames(); }

private:
    std::unique_ptr<SlideCounter> m_slides;
    std::unique_ptr<FrameCounter> m_frames;
};

Figures measure(NetnsPair& netns, const Viewer& viewer, const Content& content, int serverPort,
    const Link& link, double seconds, const std::filesystem::path& dir)
{
    int port = 0;
    const auto relay = relayAcrossTheLink(netns, serverPort, link.roundTrip, &port);
    RunningViewer running(viewer, port, std::nullopt, dir, &netns, NetnsPair::serverAddress);
    const ChangeCounter counter(*running.displayName(), content.slides);
    running.waitForPicture([&] { return counter.changes() > 0; });
    std::this_thread::sleep_for(kWarmUp);
    const uint64_t changes = counter.changes(), bytes = relay->bytesToViewer();
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    return { double(counter.changes() - changes) / elapsed,
        double(relay->bytesToViewer() - bytes) / elapsed };
}

void printFigures(const Figures& f)
{
    const double kbPerChange
        = f.changesPerSecond > 0 ? f.bytesPerSecond / f.changesPerSecond / 1000 : 0;
    std::printf(
        " %10.1f %10.0f %12.1f\n", f.changesPerSecond, f.bytesPerSecond / 1000, kbPerChange);
}

using Results = std::map<std::string, Figures>;

// Ours against each peer on one link: changes a second above 1x is more, bytes a change below 1x
// is fewer.
void printRatios(const Results& results)
{
    const auto ours = results.find(kViewers[0]);
    if (ours == results.end())
        return;
    for (const char* peer : { kViewers[1], kViewers[2] }) {
        const auto theirs = results.find(peer);
        if (theirs == results.end() || theirs->second.changesPerSecond == 0
            || ours->second.changesPerSecond == 0)
            continue;
        const Figures& a = ours->second;
        const Figures& b = theirs->second;
        std::printf("%58s / %-16s %5.2fx changes/s  %5.2fx bytes/change\n", "ours", peer,
            a.changesPerSecond / b.changesPerSecond,
            (a.bytesPerSecond / a.changesPerSecond) / (b.bytesPerSecond / b.changesPerSecond));
    }
}

void measureContent(
    NetnsPair& netns, const Content& content, double seconds, const ScratchDir& scratch, int* run)
{
    const std::string logDir = (scratch.path() / ("link" + std::to_string(*run))).string();
    std::filesystem::create_directories(logDir);
    std::unique_ptr<XvncServer> server;
    std::unique_ptr<ChildProcess> shown;
    netns.onServer([&] {
        server = std::make_unique<XvncServer>(VncServerOptions { .screen = kScreen }, logDir);
        shown = content.start(server->displayName(), logDir + "/content.log");
    });
    for (const Link& link : kLinks) {
        if (!netns.limitRate(link.rate))
            throw std::runtime_error("tc refused a tbf of " + std::string(link.rate));
        Results results;
        for (const char* name : kViewers) {
            std::printf("%-19s %-17s %-17s", content.name, link.name, name);
            try {
                const Figures f = measure(netns, viewerNamed(name), content, server->port(), link,
                    seconds, scratch.path() / ("link" + std::to_string(++*run)));
                printFigures(results[name] = f);
            } catch (const std::exception& e) {
                std::printf(" (%s)\n", e.what());
            }
        }
        printRatios(results);
    }
}

} // namespace

void compareLimitedLinks(double seconds, const ScratchDir& scratch)
{
    std::printf("Picture changes a second and bytes through a limited link: Xvnc at %d x %d in one "
                "network namespace, each viewer in another with its own defaults, the veth "
                "between them limited by tbf, a relay holding each chunk for half the round "
                "trip; %.1f s per run after %lld s\n\n",
        kScreen.width, kScreen.height, seconds, static_cast<long long>(kWarmUp.count()));
    NetnsPair netns;
    if (!netns.usable()) {
        std::printf("(not measured: %s)\n", netns.reason().c_str());
        return;
    }
    std::printf("%-19s %-17s %-17s %10s %10s %12s\n", "content", "link", "viewer", "changes/s",
        "KB/s", "KB/change");
    int run = 0;
    try {
        for (const Content& content : kContents)
            measureContent(netns, content, seconds, scratch, &run);
    } catch (const std::exception& e) {
        std::printf("(not measured: %s)\n", e.what());
    }
}
