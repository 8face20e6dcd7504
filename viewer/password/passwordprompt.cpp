#include "passwordprompt.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

void writeText(int fd, const char* text)
{
    for (size_t left = strlen(text); left > 0;) {
        const ssize_t n = write(fd, text, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        text += n;
        left -= static_cast<size_t>(n);
    }
}

// One line from fd; false when the input ended before any character or line end.
bool readLine(int fd, char* buf, size_t size)
{
    size_t length = 0;
    bool lineEnded = false;
    char c;
    for (;;) {
        const ssize_t n = read(fd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        if (c == '\n') {
            lineEnded = true;
            break;
        }
        if (length + 1 < size)
            buf[length++] = c;
    }
    explicit_bzero(&c, sizeof c);
    buf[length] = '\0';
    return lineEnded || length > 0;
}

bool readFromTerminal(const char* prompt, char* buf, size_t size, bool echo)
{
    const int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0)
        return false;
    termios saved;
    const bool quieted = !echo && tcgetattr(tty, &saved) == 0;
    if (quieted) {
        // No echo, and no signals from the keyboard, so that the echo is always restored.
        termios quiet = saved;
        quiet.c_lflag &= ~(ECHO | ISIG);
        tcsetattr(tty, TCSAFLUSH, &quiet);
    }
    writeText(tty, prompt);
    const bool answered = readLine(tty, buf, size);
    if (quieted)
        tcsetattr(tty, TCSAFLUSH, &saved);
    if (!echo)
        writeText(tty, "\n"); // the typed line end was not echoed
    close(tty);
    return answered;
}

} // namespace

bool readPasswordFromTerminal(const char* prompt, char* buf, size_t size)
{
    return readFromTerminal(prompt, buf, size, false);
}

bool readLineFromTerminal(const char* prompt, char* buf, size_t size)
{
    return readFromTerminal(prompt, buf, size, true);
}
