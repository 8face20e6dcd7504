// Resident memory of each viewer showing Xvnc's test desktop at 1280 x 720 and 1920 x 1080 on
// loopback, from /proc/PID/smaps: the whole, and for our window the share of anonymous memory,
// of the GL driver's files and of the other files, with the GL renderer and, for comparison,
// with SDL's software renderer, which loads no GL driver at all.
#pragma once

#include "scratch_dir.h"

void compareResidentMemory(const ScratchDir& scratch);
