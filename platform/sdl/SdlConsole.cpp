#include "SdlConsole.h"

#include <cstdlib>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

bool SdlOnConsole()
{
    const auto isSet = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0';
    };
    return !isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY") && !isSet("SDL_VIDEODRIVER");
}

SdlConsoleQuiet::SdlConsoleQuiet(int fd)
    : m_fd(fd)
{
    if (!isatty(fd))
        return;
    if (tcgetattr(fd, &m_saved) == 0) {
        termios quiet = m_saved;
        quiet.c_lflag &= ~tcflag_t(ECHO | ICANON);
        m_bTermios = tcsetattr(fd, TCSANOW, &quiet) == 0;
    }
    // A virtual console then draws no text or cursor over the picture; other terminals refuse.
    m_bGraphics = ioctl(fd, KDSETMODE, KD_GRAPHICS) == 0;
}

SdlConsoleQuiet::~SdlConsoleQuiet()
{
    if (m_bGraphics)
        ioctl(m_fd, KDSETMODE, KD_TEXT);
    if (m_bTermios) {
        // What was typed meanwhile was meant for the viewer, not for the shell after it.
        tcflush(m_fd, TCIFLUSH);
        tcsetattr(m_fd, TCSANOW, &m_saved);
    }
}
