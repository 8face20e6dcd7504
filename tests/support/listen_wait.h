// Waiting for a server to accept connections, without connecting to it: a probe connection
// would use up a server that takes one client only, or count against its login blacklist.
#pragma once

#include "child_process.h"

#include <chrono>

// A loopback port that nothing listened on a moment ago: bound, then released. Throws
// std::runtime_error when none can be bound.
int unusedLoopbackPort();

// True once something listens on 127.0.0.1 (or every address) at port; false when server ended
// or the time passed first.
bool waitUntilListening(int port, ChildProcess& server, std::chrono::milliseconds timeout);
