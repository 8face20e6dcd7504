// The update loop's progress lines on standard output. They go through stdio's own buffer, with
// no flush on every pass, and they never stop the communication thread: a line that standard
// output cannot take at once (a stalled pipe, a terminal paused with Ctrl-S) is dropped, and the
// next line that goes out is preceded by one that says how many were dropped.
// Communication thread only; the set-up's own lines flush as they go and keep their order with
// the diagnostics on standard error.
#pragma once

// Puts text into standard output's buffer, or drops it when that would have to write to a
// standard output that cannot take the bytes at once.
void putProgressLine(const char* text);
// Writes out what the buffer holds if standard output can take it at once: the loop has it
// called whenever it is about to wait for the server, so that the lines show meanwhile.
void showProgressLines();
// When the loop ends: writes out what the buffer holds if standard output can take it at once,
// else drops it, so that the program's exit never waits for a stalled reader.
void endProgressLines();
