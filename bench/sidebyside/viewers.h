// The viewers compared side by side, and how each is started: ours headless and in its window,
// and the peers gvncviewer (gtk-vnc) and xtigervncviewer (TigerVNC), each in a window on an Xvfb
// display of its own, with a home and settings folder of its own.
#pragma once

#include "child_process.h"
#include "desktop_frames.h"
#include "netns_pair.h"
#include "x_display.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct Viewer {
    std::string name;
    bool ours;
    // The display its window goes on; none for a headless viewer.
    std::optional<ScreenGeometry> screen;
    // The command line against the server at host:port, with the options that make the viewer
    // offer encoding (and prefer it where it can); without one, the viewer's defaults.
    std::vector<std::string> (*commandLine)(
        const std::string& host, int port, std::optional<Encoding> encoding);
    // NAME=value entries added to its environment.
    std::vector<std::string> env {};
};

// trevalo-snapshot, the trevalo window, gvncviewer and xtigervncviewer, in that order.
const std::vector<Viewer>& sideBySideViewers();
const Viewer& viewerNamed(const std::string& name);

// One viewer running, with its display. Ends both when it goes.
class RunningViewer {
public:
    // Throws std::runtime_error when the display or the viewer cannot be started. With netns,
    // the viewer runs in its client namespace and its display stays in ours: there the display
    // takes a number whose abstract socket is free, and the viewer, which finds no abstract
    // socket in its namespace, reaches the display by the socket file.
    RunningViewer(const Viewer& viewer, int port, std::optional<Encoding> encoding,
        const std::filesystem::path& dir, NetnsPair* netns = nullptr,
        const std::string& host = "127.0.0.1");

    pid_t pid() const { return m_process->pid(); }
    // The X server the viewer draws on; none for a headless viewer.
    std::optional<pid_t> displayPid() const;
    std::optional<std::string> displayName() const;
    bool running() { return m_process->running(); }
    std::string output() { return m_process->output(); }
    // Waits until shown() says the first picture is on the viewer's display; throws
    // std::runtime_error when the viewer ends or 20 s pass first.
    void waitForPicture(const std::function<bool()>& shown);

private:
    std::unique_ptr<XvfbDisplay> m_display; // declared first: the viewer goes before its display
    std::unique_ptr<ChildProcess> m_process;
};
