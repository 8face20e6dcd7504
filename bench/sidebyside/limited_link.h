// Our window beside gvncviewer and xtigervncviewer, each with its own default settings, over a
// link limited to 2 and to 20 Mbit/s with round trips of 20 and 80 ms: the picture changes each
// shows a second (XDamage on its own display) and the bytes the server sent it, for a photo
// slideshow and a scrolling terminal on Xvnc. Prints a table; asserts nothing.
#pragma once

#include "scratch_dir.h"

void compareLimitedLinks(double seconds, const ScratchDir& scratch);
