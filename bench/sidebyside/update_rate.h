// One viewer against the side-by-side server in one encoding: how many full-screen updates it
// takes a second, and the CPU time it (and the X server it draws on) spends on each, from
// /proc over a fixed time after a warm-up.
#pragma once

#include "update_server.h"
#include "viewers.h"

#include <filesystem>
#include <optional>
#include <string>

struct UpdateFigures {
    std::string format; // the pixel format the viewer asked for
    double updatesPerSecond;
    double cpuMsPerUpdate;
    std::optional<double> displayCpuMsPerUpdate; // its X server's, for a viewer in a window
};

struct UpdateResult {
    std::optional<UpdateFigures> figures;
    std::string note; // why there are no figures
};

UpdateResult measureUpdateRate(UpdateServer& server, const Viewer& viewer, Encoding encoding,
    double seconds, const std::filesystem::path& dir);
