// Frames shown per second by the trevalo window and by gvncviewer while a terminal scrolls on
// Xvnc at 1920 x 1080, each viewer in a network namespace of its own and reaching the server's
// namespace only through a relay, with no delay and with a 20 ms round trip. Needs root for the
// namespaces; prints why when it cannot run.
#pragma once

#include "scratch_dir.h"

void compareFramesShown(double seconds, const ScratchDir& scratch);
