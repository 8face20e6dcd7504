// Guards the blocking connection set-up, which has no time-out of its own and runs before the
// engine installs its quit handlers. Main thread only, around connectToVncServer.
#pragma once

// From now on until releaseConnectGuard: when the set-up is still running after seconds, says
// so on standard error and ends the process with status 1; a quit signal ends it with 128 + the
// signal number. Nothing has been drawn yet, so nothing is
// written either way.
void armConnectGuard(int seconds);
// Cancels the time-out and hands the quit signals to the engine's handler.
void releaseConnectGuard();
