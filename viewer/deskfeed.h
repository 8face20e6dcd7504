// The viewer engine: connecting with the current target, the communication thread's update loop
// and the remote framebuffer's size.
#pragma once

#include "connect_outcome.h"

#include <atomic>

// Set by the quit-signal handler (SIGINT, SIGTERM, SIGQUIT), with the signal's number.
// Lock-free atomics, so the handler may write them.
extern std::atomic<bool> quit_requested;
extern std::atomic<int> quit_signal;

// Results of handleVncComm.
constexpr int kCommStopped = 0; // the stop flag or a requested quit ended the loop
constexpr int kCommNoVideoBuffer = 1; // pVideoRam was null; nothing was sent
constexpr int kCommLost = 2; // connection lost or the stream fell out of step

// processArgs over the arguments, then connectToVncServerRaw.
int connectToVncServer(int argc, char** argv);
// Connects to hostname:port and runs the RFB set-up. 0 ready, 1 connecting failed (at once,
// saying nothing, when hostname is empty), 2 initialisation failed.
int connectToVncServerRaw();

// Connecting off the framework thread. The owner arms each attempt on its own thread, then
// runs deskfeed_connect on the connecting thread, which writes the connection state (rfbsock,
// si, desktopName) and gives back how it ended. deskfeed_cancel, from any thread, stops the
// attempt (even inside connect or the password prompt) or the update loop after it: no failure
// diagnostics, and the attempt ends as Cancelled. deskfeed_close lets the socket go once the
// thread that used it has ended.
void deskfeed_arm();
ConnectOutcome deskfeed_connect();
void deskfeed_cancel(std::atomic<bool>* pbStop);
void deskfeed_close();

// The communication thread's body: decodes server updates into pVideoRam until *pbStop is set
// (checked after every message), a quit is requested, or the connection is lost.
int handleVncComm(void* pVideoRam, std::atomic<bool>* pbStop);
// Orderly stop, from any thread: sets *pbStop and shuts the connection down so that a blocked
// read returns at once. No failure diagnostics follow; the owner then joins the thread.
void deskfeed_stop(std::atomic<bool>* pbStop);

// Installs signal_quit for SIGINT, SIGTERM and SIGQUIT. deskfeed_init does so; a program that
// wants a quit to end it cleanly before the update loop starts calls it itself.
void deskfeed_catch_quit_signals();

// Called on the communication thread after each FramebufferUpdate message has been read and
// drawn, whatever its rectangle count. Set before the thread starts; null for none.
using deskfeed_update_hook_t = void (*)();
void deskfeed_set_update_hook(deskfeed_update_hook_t hook);

unsigned getWidth();
unsigned getHeight();

void deskfeed_init(void* pVideoRam);
void get_fbinfo();
void cleanup_and_exit(const char* msg, int status);
void signal_quit(int sig);
