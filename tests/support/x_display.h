// X displays for tests: a virtual X server (Xvfb), X clients run on a display, and the pointer.
// Display numbers are chosen by the X servers themselves (-displayfd), so tests started in
// parallel never collide. A server started inside a network namespace of a test's own is for
// clients in that namespace only.
#pragma once

#include "child_process.h"
#include "desktop_pattern.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

struct ScreenGeometry {
    int width = 1003; // odd sizes on purpose: partial edge tiles, a pitch wider than the width
    int height = 701;
    int depth = 24;
};

// The display number that an X server started with "-displayfd 1" writes to its standard output
// once it is ready for clients. Throws std::runtime_error (with the end of the server's log) when
// it does not get ready.
int readDisplayNumber(ChildProcess& server, const std::string& logPath);

// The options that keep an X server off the sockets it cannot own: TCP always, and the socket
// files when the calling thread is in another network namespace than the test started in.
std::vector<std::string> xServerListenOptions();

// The end of a log file, for error messages.
std::string logTail(const std::string& logPath);

class XvfbDisplay {
public:
    // logDir receives the server's log. Throws std::runtime_error when it cannot be started.
    XvfbDisplay(const ScreenGeometry& screen, const std::string& logDir);

    int number() const { return m_number; }
    pid_t pid() const { return m_server->pid(); }
    std::string name() const { return ":" + std::to_string(m_number); }

private:
    std::unique_ptr<ChildProcess> m_server;
    int m_number = -1;
};

// Starts an X client with DISPLAY set to display; its standard error goes to stderrPath (empty:
// into the captured output).
std::unique_ptr<ChildProcess> runOnDisplay(
    const std::string& display, std::vector<std::string> argv, const std::string& stderrPath = {});

// Runs a short X client to its end; throws std::runtime_error when it fails.
void runToEndOnDisplay(const std::string& display, std::vector<std::string> argv);

// Starts trevalo-test-desktop on display and returns once its picture is on the screen.
std::unique_ptr<ChildProcess> startTestDesktop(
    const std::string& display, DesktopPicture picture = DesktopPicture::Plain);

// Starts trevalo-test-desktop's slideshow of full-screen photos on display, a new one every
// interval, and returns once the first is on the screen.
std::unique_ptr<ChildProcess> startSlideshow(
    const std::string& display, std::chrono::milliseconds interval);

// Moves the pointer (xdotool): servers draw the cursor into the picture that the viewer gets but
// not into a screenshot, so tests park it where the desktop shows no cursor.
void movePointer(const std::string& display, int x, int y);
