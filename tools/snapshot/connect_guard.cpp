#include "connect_guard.h"

#include "session.h"

#include <csignal>
#include <unistd.h>

namespace {

// Only async-signal-safe calls in the handlers.
void onConnectTimeout(int)
{
    static const char message[]
        = "trevalo-snapshot: no answer from the server within the time-out\n";
    ssize_t ignored = write(STDERR_FILENO, message, sizeof message - 1);
    (void)ignored;
    _exit(1);
}

void onQuitWhileConnecting(int sig)
{
    _exit(128 + sig);
}

} // namespace

void armConnectGuard(int seconds)
{
    for (int sig : kQuitSignals)
        std::signal(sig, onQuitWhileConnecting);
    std::signal(SIGALRM, onConnectTimeout);
    alarm(seconds);
}

void releaseConnectGuard()
{
    alarm(0);
    std::signal(SIGALRM, SIG_DFL);
    for (int sig : kQuitSignals)
        std::signal(sig, signal_quit);
}
