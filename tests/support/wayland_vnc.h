// wayvnc on a headless sway, for tests: the compositor renders in software (pixman) to a virtual
// output showing the test desktop's picture as its background, and wayvnc serves it on loopback.
// sway refuses to run as root, so both run as an unprivileged user that is made when missing;
// that needs root. The server ends both and removes their files when it goes.
#pragma once

#include "child_process.h"
#include "desktop_pattern.h"
#include "scratch_dir.h"

#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

// wayvnc's own login (enable_auth): VeNCrypt with TLS under the certificate and a user name
// and password of its configuration.
struct WaylandVncLogin {
    std::string certificatePath;
    std::string keyPath;
    std::string user;
    std::string password;
};

class WaylandVncServer {
public:
    // True when this process may start the server (it runs as root), else false with why.
    static bool available(std::string* why);

    // logDir receives the compositor's and the server's logs. With login, wayvnc asks for it.
    // The background is the test desktop's picture. Throws std::runtime_error when either cannot
    // be started.
    WaylandVncServer(int width, int height, const std::string& logDir,
        const WaylandVncLogin* login = nullptr, DesktopPicture picture = DesktopPicture::Plain);
    WaylandVncServer(const WaylandVncServer&) = delete;
    WaylandVncServer& operator=(const WaylandVncServer&) = delete;

    int port() const { return m_port; }
    // The viewer's host:display argument (a number of 100 or more is the port).
    std::string target() const { return "127.0.0.1:" + std::to_string(m_port); }
    // The compositor's own screenshot (grim) as a PNG file at path. Throws on failure.
    void screenshot(const std::string& path) const;
    // Gives the output a mode of width x height, as a user changing it would. Throws on failure.
    void setOutputMode(int width, int height) const;
    // The picture the output shows once the compositor has drawn it.
    std::string backgroundPath() const { return m_runtimeDir + "/background.png"; }

private:
    // wayvnc's configuration file for login, with copies of the certificate and key that the
    // user may read; returns its path.
    std::string writeLoginConfig(const WaylandVncLogin& login) const;
    // Runs argv as the user, with the compositor's environment and env added.
    std::unique_ptr<ChildProcess> startAsUser(
        std::vector<std::string> argv, const std::string& log, std::vector<std::string> env) const;

    uid_t m_uid = 0;
    gid_t m_gid = 0;
    ScratchDir m_runtime; // the user's XDG_RUNTIME_DIR, private to this server; goes last
    std::string m_runtimeDir;
    std::string m_waylandDisplay;
    int m_port = 0;
    std::unique_ptr<ChildProcess> m_sway;
    std::unique_ptr<ChildProcess> m_wayvnc;
};
