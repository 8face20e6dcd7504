#include "wayland_vnc.h"

#include "desktop_pattern.h"
#include "listen_wait.h"
#include "png_writer.h"
#include "x_display.h"

#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <stdexcept>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr const char* kUser = "trevalo-wayland";
constexpr auto kStartTimeout = 20s;

passwd* ensureUser()
{
    if (passwd* user = getpwnam(kUser))
        return user;
    ChildProcess add(SpawnOptions { .argv
        = { "useradd", "--system", "--no-create-home", "--shell", "/usr/sbin/nologin", kUser } });
    if (add.waitForExit(20s) != 0)
        throw std::runtime_error(std::string("useradd ") + kUser + " failed: " + add.output());
    passwd* user = getpwnam(kUser);
    if (!user)
        throw std::runtime_error(std::string("no user ") + kUser + " after useradd");
    return user;
}

// The test desktop's picture in RGB565, so that it shows the same however a server reduces it.
void writeBackground(const std::string& path, int width, int height, DesktopPicture picture)
{
    std::vector<Pixel> pixels(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t rgb = desktopPixel(x, y, width, height, picture);
            pixels[static_cast<size_t>(y) * width + x] = static_cast<Pixel>(
                ((rgb >> 8) & 0xF800) | ((rgb >> 5) & 0x07E0) | ((rgb >> 3) & 0x001F));
        }
    }
    std::string error = writeRgb565Png(path, pixels.data(), width, width, height);
    if (!error.empty())
        throw std::runtime_error("cannot write " + path + ": " + error);
}

// The name of the compositor's socket in dir, once it has made one.
std::string waitForSocket(const std::string& dir, ChildProcess& compositor, const std::string& log)
{
    for (auto end = std::chrono::steady_clock::now() + kStartTimeout;
         std::chrono::steady_clock::now() < end && compositor.running();
         std::this_thread::sleep_for(50ms)) {
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            const std::string name = entry.path().filename();
            if (name.starts_with("wayland-") && entry.is_socket())
                return name;
        }
    }
    throw std::runtime_error("sway made no socket in " + dir + "; its log ends:\n" + logTail(log));
}

// The path of the compositor's command socket in dir, which it makes as it starts.
std::string swaySocket(const std::string& dir)
{
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename();
        if (name.starts_with("sway-ipc.") && entry.is_socket())
            return entry.path();
    }
    throw std::runtime_error("sway made no command socket in " + dir);
}

} // namespace

bool WaylandVncServer::available(std::string* why)
{
    if (geteuid() == 0)
        return true;
    *why = "sway runs as a user this test makes, which needs root";
    return false;
}

WaylandVncServer::WaylandVncServer(int width, int height, const std::string& logDir,
    const WaylandVncLogin* login, DesktopPicture picture)
{
    const passwd* user = ensureUser();
    m_uid = user->pw_uid;
    m_gid = user->pw_gid;
    m_runtimeDir = m_runtime.path();
    if (chown(m_runtimeDir.c_str(), m_uid, m_gid) != 0)
        throw std::runtime_error("cannot give " + m_runtimeDir + " to " + kUser);

    const std::string background = backgroundPath();
    writeBackground(background, width, height, picture);
    const std::string config = m_runtimeDir + "/sway.conf";
    std::ofstream(config) << "output HEADLESS-1 resolution " << width << "x" << height
                          << "\noutput HEADLESS-1 bg " << background
                          << " center\n"
                          // The pointer is drawn into the picture; nothing moves it here.
                          << "seat * hide_cursor 100\n";

    const std::string swayLog = logDir + "/sway.log";
    m_sway = startAsUser({ "sway", "-c", config }, swayLog, {});
    m_waylandDisplay = waitForSocket(m_runtimeDir, *m_sway, swayLog);

    m_port = unusedLoopbackPort(); // wayvnc takes the port it is given
    const std::string wayvncLog = logDir + "/wayvnc.log";
    std::vector<std::string> wayvnc = { "wayvnc" };
    if (login)
        wayvnc.push_back("--config=" + writeLoginConfig(*login));
    wayvnc.insert(wayvnc.end(), { "127.0.0.1", std::to_string(m_port) });
    m_wayvnc = startAsUser(wayvnc, wayvncLog, { "WAYLAND_DISPLAY=" + m_waylandDisplay });
    if (!waitUntilListening(m_port, *m_wayvnc, kStartTimeout))
        throw std::runtime_error("wayvnc does not listen on port " + std::to_string(m_port)
            + "; its log ends:\n" + logTail(wayvncLog));
}

std::string WaylandVncServer::writeLoginConfig(const WaylandVncLogin& login) const
{
    const std::string certificate = m_runtimeDir + "/wayvnc-cert.pem";
    const std::string key = m_runtimeDir + "/wayvnc-key.pem";
    const std::string config = m_runtimeDir + "/wayvnc.conf";
    std::filesystem::copy_file(login.certificatePath, certificate);
    std::filesystem::copy_file(login.keyPath, key);
    std::ofstream(config) << "enable_auth=true\nusername=" << login.user
                          << "\npassword=" << login.password << "\ncertificate_file=" << certificate
                          << "\nprivate_key_file=" << key << "\n";
    for (const std::string& path : { certificate, key, config }) {
        if (chown(path.c_str(), m_uid, m_gid) != 0)
            throw std::runtime_error("cannot give " + path + " to " + kUser);
    }
    return config;
}

std::unique_ptr<ChildProcess> WaylandVncServer::startAsUser(
    std::vector<std::string> argv, const std::string& log, std::vector<std::string> env) const
{
    std::vector<std::string> command = { "setpriv", "--reuid=" + std::to_string(m_uid),
        "--regid=" + std::to_string(m_gid), "--clear-groups", "--" };
    command.insert(command.end(), argv.begin(), argv.end());
    env.insert(env.end(),
        { "XDG_RUNTIME_DIR=" + m_runtimeDir, "HOME=" + m_runtimeDir,
            "XDG_CONFIG_HOME=" + m_runtimeDir + "/config", "WLR_BACKENDS=headless",
            "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1" });
    return std::make_unique<ChildProcess>(
        SpawnOptions { .argv = command, .env = env, .stderrPath = log });
}

void WaylandVncServer::setOutputMode(int width, int height) const
{
    const std::string mode = std::to_string(width) + "x" + std::to_string(height);
    std::unique_ptr<ChildProcess> swaymsg
        = startAsUser({ "swaymsg", "output", "HEADLESS-1", "mode", mode },
            m_runtimeDir + "/swaymsg.log", { "SWAYSOCK=" + swaySocket(m_runtimeDir) });
    if (swaymsg->waitForExit(20s) != 0)
        throw std::runtime_error("swaymsg output HEADLESS-1 mode " + mode
            + " failed: " + logTail(m_runtimeDir + "/swaymsg.log"));
}

void WaylandVncServer::screenshot(const std::string& path) const
{
    const std::string shot = m_runtimeDir + "/grim.png";
    std::unique_ptr<ChildProcess> grim = startAsUser(
        { "grim", shot }, m_runtimeDir + "/grim.log", { "WAYLAND_DISPLAY=" + m_waylandDisplay });
    if (grim->waitForExit(20s) != 0)
        throw std::runtime_error("grim failed: " + grim->output());
    std::filesystem::copy_file(shot, path, std::filesystem::copy_options::overwrite_existing);
}
