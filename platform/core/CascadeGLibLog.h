// GLib's log messages, g_print and g_printerr through the output streams, so that a stalled
// standard error never stops the thread that logs. Messages read as GLib's own writer makes them,
// on the streams it would use (warnings and worse on standard error, the rest on standard
// output), and debug and info messages are left out unless G_MESSAGES_DEBUG asks for them.
// GLib takes one writer a process: called before anything logs; a second call does nothing.
#pragma once

void CascadeRouteGLibLog();
