#include "x_display.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>

using namespace std::chrono_literals;

namespace {
constexpr auto kServerStartTimeout = 20s;
constexpr auto kClientRunTimeout = 20s;
constexpr size_t kLogTailBytes = 2000;

ino_t networkNamespace(const char* link)
{
    struct stat ns { };
    return stat(link, &ns) == 0 ? ns.st_ino : 0;
}

// Taken at start-up, before a test thread can enter a namespace of its own.
const ino_t kTestNamespace = networkNamespace("/proc/self/ns/net");

} // namespace

std::vector<std::string> xServerListenOptions()
{
    std::vector<std::string> options = { "-nolisten", "tcp" };
    // The socket files in /tmp/.X11-unix are shared by every namespace, but the abstract socket
    // that reserves a display number belongs to one: from another namespace, -displayfd picks a
    // number in use here and replaces that display's socket file, so that clients connecting
    // through it reach the wrong server, and lose it when that server ends.
    if (networkNamespace("/proc/thread-self/ns/net") != kTestNamespace)
        options.insert(options.end(), { "-nolisten", "unix" });
    return options;
}

std::string logTail(const std::string& logPath)
{
    std::ifstream log(logPath);
    std::stringstream text;
    text << log.rdbuf();
    std::string all = text.str();
    return all.size() > kLogTailBytes ? all.substr(all.size() - kLogTailBytes) : all;
}

int readDisplayNumber(ChildProcess& server, const std::string& logPath)
{
    if (!server.waitForOutput("\n", kServerStartTimeout))
        throw std::runtime_error(
            server.name() + " did not get ready; its log ends:\n" + logTail(logPath));
    return std::stoi(server.output());
}

XvfbDisplay::XvfbDisplay(const ScreenGeometry& screen, const std::string& logDir)
{
    std::string log = logDir + "/Xvfb.log";
    std::string size = std::to_string(screen.width) + "x" + std::to_string(screen.height) + "x"
        + std::to_string(screen.depth);
    std::vector<std::string> argv = { "Xvfb", "-screen", "0", size, "-displayfd", "1" };
    std::vector<std::string> listen = xServerListenOptions();
    argv.insert(argv.end(), listen.begin(), listen.end());
    m_server = std::make_unique<ChildProcess>(SpawnOptions { .argv = argv, .stderrPath = log });
    m_number = readDisplayNumber(*m_server, log);
}

std::unique_ptr<ChildProcess> runOnDisplay(
    const std::string& display, std::vector<std::string> argv, const std::string& stderrPath)
{
    return std::make_unique<ChildProcess>(SpawnOptions {
        .argv = std::move(argv), .env = { "DISPLAY=" + display }, .stderrPath = stderrPath });
}

void runToEndOnDisplay(const std::string& display, std::vector<std::string> argv)
{
    std::unique_ptr<ChildProcess> client = runOnDisplay(display, std::move(argv));
    std::optional<int> status = client->waitForExit(kClientRunTimeout);
    if (status != 0)
        throw std::runtime_error(
            client->name() + " failed on " + display + ": " + client->output());
}

namespace {

std::unique_ptr<ChildProcess> startDesktopProgram(
    const std::string& display, const std::vector<std::string>& options)
{
    std::vector<std::string> argv = { TREVALO_TEST_DESKTOP };
    argv.insert(argv.end(), options.begin(), options.end());
    std::unique_ptr<ChildProcess> desktop = runOnDisplay(display, argv);
    if (!desktop->waitForOutput("ready\n", kServerStartTimeout))
        throw std::runtime_error(
            "the test desktop did not start on " + display + ": " + desktop->output());
    return desktop;
}

} // namespace

std::unique_ptr<ChildProcess> startTestDesktop(const std::string& display, DesktopPicture picture)
{
    if (picture == DesktopPicture::WithPhoto)
        return startDesktopProgram(display, { "--photo" });
    return startDesktopProgram(display, {});
}

std::unique_ptr<ChildProcess> startSlideshow(
    const std::string& display, std::chrono::milliseconds interval)
{
    return startDesktopProgram(display, { "--slideshow", std::to_string(interval.count()) });
}

void movePointer(const std::string& display, int x, int y)
{
    runToEndOnDisplay(display, { "xdotool", "mousemove", std::to_string(x), std::to_string(y) });
}
