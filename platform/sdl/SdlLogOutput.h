// SDL's log messages through the output streams, in SDL's own form ("WARN: message") on standard
// error, so that a stalled standard error never stops the thread that logs. SDL keeps one output
// function a process; set on the framework thread before SDL starts.
#pragma once

void RouteSdlLogToStreams();
