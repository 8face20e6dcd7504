#include "passwordprompt.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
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

constexpr int kGiveUpCheckMs = 100;

// Waits until fd has input; false when givenUp said so meanwhile.
bool waitForInput(int fd, const GiveUpCheck& givenUp)
{
    pollfd input { fd, POLLIN, 0 };
    while (!givenUp || !givenUp()) {
        const int ready = poll(&input, 1, kGiveUpCheckMs);
        if (ready > 0 || (ready < 0 && errno != EINTR))
            return true; // input, its end or an error: read tells which
    }
    return false;
}

// One line from fd; false when the input ended before any character or line end, or the
// prompt was given up.
bool readLine(int fd, char* buf, size_t size, const GiveUpCheck& givenUp)
{
    size_t length = 0;
    bool lineEnded = false;
    bool given = false;
    char c;
    for (;;) {
        if (!waitForInput(fd, givenUp)) {
            given = true;
            break;
        }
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
    return !given && (lineEnded || length > 0);
}

} // namespace

bool HaveTerminal()
{
    const int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0)
        return false;
    close(tty);
    return true;
}

bool readPasswordFromStandardInput(
    const char* prompt, char* buf, size_t size, const GiveUpCheck& givenUp)
{
    writeText(STDERR_FILENO, prompt);
    const bool answered = readLine(STDIN_FILENO, buf, size, givenUp);
    writeText(STDERR_FILENO, "\n");
    return answered;
}

namespace {

// The prompt and its answer on the controlling terminal, with echo off unless echo.
bool readFromTerminal(
    const char* prompt, char* buf, size_t size, bool echo, const GiveUpCheck& givenUp)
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
    const bool answered = readLine(tty, buf, size, givenUp);
    if (quieted)
        tcsetattr(tty, TCSAFLUSH, &saved);
    if (!echo)
        writeText(tty, "\n"); // the typed line end was not echoed
    close(tty);
    return answered;
}

} // namespace

bool readPasswordFromTerminal(
    const char* prompt, char* buf, size_t size, const GiveUpCheck& givenUp)
{
    return readFromTerminal(prompt, buf, size, false, givenUp);
}

bool readLineFromTerminal(const char* prompt, char* buf, size_t size, const GiveUpCheck& givenUp)
{
    return readFromTerminal(prompt, buf, size, true, givenUp);
}
