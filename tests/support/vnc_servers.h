// Real VNC servers for tests, on loopback only: TigerVNC's Xvnc, and x11vnc over an Xvfb display.
// Each takes a display number of its own and the port 5900 + that number; the constructor returns
// once the server accepts connections, and the destructor ends every process it started.
#pragma once

#include "child_process.h"
#include "x_display.h"

#include <memory>
#include <string>
#include <vector>

struct VncServerOptions {
    ScreenGeometry screen {};
    // A password file in the vncpasswd format (see writeVncPasswordFile): the server then asks
    // for VNC Authentication. Empty: no authentication.
    std::string passwordFile {};
    // False: the server listens on every address, for a viewer in another network namespace.
    bool loopbackOnly = true;
    // Appended to the server's command line.
    std::vector<std::string> extraArgs {};
    // Xvnc's TCP port; 0 for 5900 + its display number. A server started again on the port of
    // one that has gone stands for the same server restarted.
    int rfbPort = 0;
};

class VncServer {
public:
    virtual ~VncServer() = default;

    // The X display that the server shows, for X clients and screenshots.
    virtual std::string displayName() const = 0;
    virtual int port() const = 0;
    // The viewer's host:display argument for this server (a number of 100 or more is the port).
    std::string target() const { return "127.0.0.1:" + std::to_string(port()); }
};

// Xvnc with -localhost and the login blacklist switched off (a test may fail logins on purpose).
class XvncServer : public VncServer {
public:
    // logDir receives the server's log. Throws std::runtime_error when it cannot be started.
    XvncServer(const VncServerOptions& options, const std::string& logDir);

    std::string displayName() const override { return ":" + std::to_string(m_display); }
    int port() const override { return m_port; }

private:
    std::unique_ptr<ChildProcess> m_server;
    int m_display = -1;
    int m_port = 0;
};

// x11vnc -forever -localhost over its own Xvfb display.
class X11vncServer : public VncServer {
public:
    X11vncServer(const VncServerOptions& options, const std::string& logDir);

    std::string displayName() const override { return m_display.name(); }
    int port() const override { return 5900 + m_display.number(); }

private:
    XvfbDisplay m_display; // declared first: x11vnc goes before its display does
    std::unique_ptr<ChildProcess> m_server;
};

// Writes password in the vncpasswd file format that both servers (and -passwd) read, with
// TigerVNC's vncpasswd -f. Throws std::runtime_error on failure.
void writeVncPasswordFile(const std::string& path, const std::string& password);
