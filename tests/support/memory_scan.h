// Looking for a secret in the memory of a running program with trevalo-memscan (root, since our
// programs are not dumpable).
#pragma once

#include "child_process.h"

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>

// memscan's status for text in the memory of pid (0 found, 1 not, 2 unreadable), and what it
// printed: the places found and what was read.
inline std::pair<std::optional<int>, std::string> scanMemory(
    const std::string& memscan, pid_t pid, const std::string& text)
{
    ChildProcess scan(SpawnOptions { .argv = { memscan, std::to_string(pid), text } });
    const std::optional<int> status = scan.waitForExit(std::chrono::seconds(60));
    return { status, scan.output() };
}
