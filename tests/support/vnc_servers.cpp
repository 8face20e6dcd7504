#include "vnc_servers.h"

#include "listen_wait.h"

#include <fstream>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {

constexpr auto kListenTimeout = 20s;

void appendAll(std::vector<std::string>& args, const std::vector<std::string>& more)
{
    args.insert(args.end(), more.begin(), more.end());
}

void awaitListening(int port, ChildProcess& server, const std::string& log)
{
    if (!waitUntilListening(port, server, kListenTimeout))
        throw std::runtime_error(server.name() + " does not listen on port " + std::to_string(port)
            + "; its log ends:\n" + logTail(log));
}

} // namespace

XvncServer::XvncServer(const VncServerOptions& options, const std::string& logDir)
{
    std::string log = logDir + "/Xvnc.log";
    std::vector<std::string> args = { "Xvnc", "-geometry",
        std::to_string(options.screen.width) + "x" + std::to_string(options.screen.height),
        "-depth", std::to_string(options.screen.depth), "-UseBlacklist=0" };
    appendAll(args, xServerListenOptions());
    if (options.loopbackOnly)
        args.push_back("-localhost");
    if (options.passwordFile.empty())
        appendAll(args, { "-SecurityTypes", "None" });
    else
        appendAll(args, { "-SecurityTypes", "VncAuth", "-rfbauth", options.passwordFile });
    appendAll(args, options.extraArgs);
    if (options.rfbPort != 0)
        appendAll(args, { "-rfbport", std::to_string(options.rfbPort) });
    appendAll(args, { "-displayfd", "1" });
    m_server = std::make_unique<ChildProcess>(SpawnOptions { .argv = args, .stderrPath = log });
    m_display = readDisplayNumber(*m_server, log);
    m_port = options.rfbPort != 0 ? options.rfbPort : 5900 + m_display;
    awaitListening(port(), *m_server, log);
}

X11vncServer::X11vncServer(const VncServerOptions& options, const std::string& logDir)
    : m_display(options.screen, logDir)
{
    std::string log = logDir + "/x11vnc.log";
    std::vector<std::string> args = { "x11vnc", "-display", m_display.name(), "-rfbport",
        std::to_string(port()), "-forever", "-shared" };
    if (options.loopbackOnly)
        args.push_back("-localhost");
    if (options.passwordFile.empty())
        appendAll(args, { "-nopw" });
    else
        appendAll(args, { "-rfbauth", options.passwordFile });
    appendAll(args, options.extraArgs);
    m_server = std::make_unique<ChildProcess>(SpawnOptions { .argv = args, .stderrPath = log });
    awaitListening(port(), *m_server, log);
}

void writeVncPasswordFile(const std::string& path, const std::string& password)
{
    ChildProcess vncpasswd(SpawnOptions {
        .argv = { "vncpasswd", "-f" }, .stdinText = password + "\n", .stderrPath = path + ".log" });
    std::optional<int> status = vncpasswd.waitForExit(10s);
    std::string encrypted = vncpasswd.output();
    if (status != 0 || encrypted.empty())
        throw std::runtime_error("vncpasswd -f failed: " + logTail(path + ".log"));
    std::ofstream(path, std::ios::binary) << encrypted;
}
