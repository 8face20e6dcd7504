// Key to picture: the time from a key pressed on a viewer's display (XTest) to the first frame
// its window shows of the change, for the trevalo window, gvncviewer and xtigervncviewer against
// Xvnc at 1920 x 1080 on loopback, where an xterm running cat echoes the key.
#pragma once

#include "scratch_dir.h"

void compareKeyToPicture(const ScratchDir& scratch);
