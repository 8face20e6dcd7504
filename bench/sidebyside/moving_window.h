// A change of a few rectangles: a small window moved across Xvnc's 1920 x 1080 desktop every
// 20 ms, seen on loopback by the trevalo window, gvncviewer and xtigervncviewer. Prints the
// frames each shows a second and the CPU it and its X server use.
#pragma once

#include "scratch_dir.h"

void compareMovingWindow(double seconds, const ScratchDir& scratch);
