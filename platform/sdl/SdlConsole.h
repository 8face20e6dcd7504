// The console a box runs the viewer on, without a desktop: whether SDL should use its KMS/DRM
// driver, and a guard that keeps the terminal quiet while the picture is up (no echo of keys
// into it, no text drawn over the picture), restored when the guard goes. Framework thread.
#pragma once

#include <termios.h>

// True when neither an X nor a Wayland display is named (DISPLAY, WAYLAND_DISPLAY) and the user
// did not pick an SDL driver (SDL_VIDEODRIVER): then the console is the screen.
bool SdlOnConsole();

class SdlConsoleQuiet {
public:
    // Quietens the terminal on fd, when it is one; anything it does not allow is left as it is.
    explicit SdlConsoleQuiet(int fd);
    ~SdlConsoleQuiet();
    SdlConsoleQuiet(const SdlConsoleQuiet&) = delete;
    SdlConsoleQuiet& operator=(const SdlConsoleQuiet&) = delete;

private:
    int m_fd;
    termios m_saved {};
    bool m_bTermios = false;
    bool m_bGraphics = false;
};
