// The update loop's progress lines on standard output. They go through the output streams' buffer
// (output_streams.h), with no write on every pass, and they never stop the communication thread:
// a line that standard output cannot take at once (a stalled pipe, a terminal paused with Ctrl-S)
// waits in the stream's small backlog, or is dropped when that is full, and the next line that
// goes out is preceded by one that says how many were dropped.
// Communication thread only; the set-up's own lines flush as they go and keep their order with
// the diagnostics on standard error.
#pragma once

// Puts text into standard output's buffer, or drops it when the buffer would have to go out and
// standard output can take it neither at once nor into its backlog.
void putProgressLine(const char* text);
// Writes out what the buffer holds if standard output can take it at once: the loop has it
// called whenever it is about to wait for the server, so that the lines show meanwhile.
void showProgressLines();
// When the loop ends: writes out what the buffer holds if standard output can take it at once or
// into its backlog, else drops it, so that the program's exit never waits for a stalled reader.
void endProgressLines();
