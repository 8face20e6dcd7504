// Noticing a dead link on a session that may stay quiet for hours: TCP keepalive probes while
// nothing flows, and a bound on how long sent data may stay unacknowledged. A link that is
// really gone then fails the next read within about 30 s; a slow or lossy one stays up.
#pragma once

#include "reporter.h"

// Sets the options on the session's socket; false (reported) when the system refuses one.
bool KeepSessionAlive(int sock, const Reporter& report);
