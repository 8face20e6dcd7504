// The quit signals: a handler may only flag them, and the owner of each session turns the flag
// into an orderly stop.
#include "session.h"

#include <csignal>

// Reached from the signal handler, hence at namespace scope and lock-free.
std::atomic<bool> quit_requested { false };
std::atomic<int> quit_signal { 0 };
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

void signal_quit(int sig)
{
    quit_signal.store(sig);
    quit_requested.store(true);
}

void deskfeed_catch_quit_signals()
{
    struct sigaction action { };
    action.sa_handler = signal_quit;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : kQuitSignals)
        sigaction(sig, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);
}
