// The last source of the VNC Authentication password, after the -passwd file, the store and
// the terminal: a request that the program using the engine sets, for a run with no terminal
// (the viewer asks on the TV, trevalo-snapshot reads standard input). With none set such a run
// fails as "Reading password failed".
//
// Threads: set it before an attempt starts, never while one runs. The request runs on the
// thread that connects and may wait for its answer; it gives up (returns false) soon after
// PasswordRequestGivenUp turns true.
#pragma once

#include <cstddef>
#include <functional>

// Fills buf (size bytes, zero-terminated) with the password for server (host:display, or the
// host) and returns true; false when none was given.
using PasswordRequest = std::function<bool(const char* server, char* buf, size_t size)>;

void SetPasswordRequest(PasswordRequest request);
// Asks the request set; false at once when none is.
bool RequestPassword(const char* server, char* buf, size_t size);
// True once a quit signal came or the attempt was cancelled: the answer is no longer wanted.
bool PasswordRequestGivenUp();
