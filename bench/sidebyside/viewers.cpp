#include "viewers.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

std::vector<std::string> trevaloArgs(const char* program, std::vector<std::string> args,
    const std::string& host, int port, std::optional<Encoding> encoding)
{
    args.insert(args.begin(), program);
    if (encoding)
        args.push_back("-" + lower(encodingName(*encoding))); // puts it first in the list
    args.push_back(host + ":" + std::to_string(port)); // 100 and above is the port itself
    return args;
}

std::vector<std::string> snapshotCommand(
    const std::string& host, int port, std::optional<Encoding> encoding)
{
    // Stopped by a signal long before either limit, so it writes no picture.
    return trevaloArgs(TREVALO_SNAPSHOT,
        { "--out", "/dev/null", "--updates", "100000000", "--timeout", "3600" }, host, port,
        encoding);
}

std::vector<std::string> windowCommand(
    const std::string& host, int port, std::optional<Encoding> encoding)
{
    return trevaloArgs(TREVALO, {}, host, port, encoding);
}

// gtk-vnc always offers its whole list, RRE and Hextile among them; it keeps the server's
// pixel format, which the side-by-side server announces as RGB565.
std::vector<std::string> gvncviewerCommand(
    const std::string& host, int port, std::optional<Encoding>)
{
    if (port < 5900)
        throw std::runtime_error("gvncviewer takes a display number: port 5900 or above needed");
    return { "gvncviewer", host + ":" + std::to_string(port - 5900) };
}

// TigerVNC offers all its encodings with the preferred one first; it names only Hextile and
// Raw of ours. Full colour is 32 bits per pixel on a 24-bit display. Against a server on
// another machine with no encoding to offer, its own defaults (the encoding and JPEG quality
// chosen by the measured throughput); on loopback, where that measure means nothing, full
// colour with no automatic choice.
std::vector<std::string> tigervncCommand(
    const std::string& host, int port, std::optional<Encoding> encoding)
{
    std::vector<std::string> argv
        = { "xtigervncviewer", "-AlertOnFatalError=0", "-ReconnectOnError=0", "-Shared" };
    if (encoding || host == "127.0.0.1")
        argv.insert(argv.begin() + 1, { "-AutoSelect=0", "-FullColor" });
    if (encoding)
        argv.push_back(std::string("-PreferredEncoding=")
            + (*encoding == Encoding::Hextile ? "hextile" : "raw"));
    argv.push_back(host + "::" + std::to_string(port));
    return argv;
}

} // namespace

const std::vector<Viewer>& sideBySideViewers()
{
    static const std::vector<Viewer> viewers = {
        { "trevalo-snapshot", true, std::nullopt, snapshotCommand },
        { "trevalo window", true, ScreenGeometry { 1280, 720, 24 }, windowCommand },
        // Room for the menu bar above the desktop.
        { "gvncviewer", false, ScreenGeometry { 1280, 800, 24 }, gvncviewerCommand },
        { "xtigervncviewer", false, ScreenGeometry { 1280, 720, 24 }, tigervncCommand },
    };
    return viewers;
}

const Viewer& viewerNamed(const std::string& name)
{
    for (const Viewer& v : sideBySideViewers())
        if (v.name == name)
            return v;
    throw std::logic_error("no viewer named " + name);
}

RunningViewer::RunningViewer(const Viewer& viewer, int port, std::optional<Encoding> encoding,
    const std::filesystem::path& dir, NetnsPair* netns, const std::string& host)
{
    std::filesystem::create_directories(dir);
    std::vector<std::string> env
        = { "HOME=" + dir.string(), "XDG_CONFIG_HOME=" + dir.string(), "NO_AT_BRIDGE=1" };
    env.insert(env.end(), viewer.env.begin(), viewer.env.end());
    if (viewer.screen) {
        m_display = std::make_unique<XvfbDisplay>(*viewer.screen, dir.string());
        env.push_back("DISPLAY=" + m_display->name());
    }
    const SpawnOptions options { .argv = viewer.commandLine(host, port, encoding),
        .env = env,
        .stderrPath = (dir / "viewer.err").string() };
    const auto start = [&] { m_process = std::make_unique<ChildProcess>(options); };
    netns ? netns->onClient(start) : start();
}

void RunningViewer::waitForPicture(const std::function<bool()>& shown)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!shown() && running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!running())
        throw std::runtime_error("ended: " + output().substr(0, 200));
    if (!shown())
        throw std::runtime_error("no picture within 20 s");
}

std::optional<pid_t> RunningViewer::displayPid() const
{
    return m_display ? std::optional(m_display->pid()) : std::nullopt;
}

std::optional<std::string> RunningViewer::displayName() const
{
    return m_display ? std::optional(m_display->name()) : std::nullopt;
}
