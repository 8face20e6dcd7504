// The one diagnostic of a decoder whose compressed data cannot be decoded: "corrupt ENCODING data:
// WHAT" on standard error, through the session's reporter. The session's thread only.
#pragma once

#include "reporter.h"

// Reports it; always false, so that a decoder can return it.
bool corruptData(const Reporter& report, const char* encoding, const char* what);
