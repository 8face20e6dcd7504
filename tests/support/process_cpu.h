// The CPU time a running process has used, read from /proc, for figures that compare programs.
#pragma once

#include <sys/types.h>

// User and system CPU time of process pid (all its threads), in seconds; 0 when it is gone.
double cpuSeconds(pid_t pid);
