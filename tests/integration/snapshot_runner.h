// Runs the trevalo-snapshot program as a child process, for the engine's integration tests.
#pragma once

#include "child_process.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

struct SnapshotRun {
    int status = -1; // exit status; 128 + the signal number when a signal ended it
    std::string output; // standard output and standard error together
};

// Starts trevalo-snapshot with args (everything after the program name) and env (NAME=value
// entries added to the environment).
std::unique_ptr<ChildProcess> startSnapshot(
    const std::vector<std::string>& args, const std::vector<std::string>& env = {});

// Waits for a started snapshot to end; fails the test (and kills it) when it takes too long.
SnapshotRun finishSnapshot(ChildProcess& snapshot);

// Starts and finishes in one.
SnapshotRun runSnapshot(const std::vector<std::string>& args);
