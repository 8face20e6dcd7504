// The platform's own settings, section [cascade] of the settings store, read once on first
// use (before any backend opens): "fullscreen" (false), "output" (1280x720; also 720x480 and
// 1920x1080), "overscan" (percent, 0 to 20, default 0), "key.<SDL key name>" = remote code
// name, "input" (auto, none, or a comma-separated list of evdev device paths; default auto) and
// "evdev.<KEY_ name>" = remote code name. A value that cannot be used is reported on stderr and
// the default kept. Framework thread.
#pragma once

#include "CascadeGeometry.h"

#include <string>
#include <utility>
#include <vector>

struct CascadeOutputMode {
    const char* name;
    CascadeDims dims;
};

// The output resolutions, by index.
extern const CascadeOutputMode kCascadeOutputModes[3];
constexpr uint32_t kCascadeMaxOverscanPercent = 20;

// Which evdev devices the remote-input source reads.
struct CascadeRemoteInput {
    bool bAuto = true; // every remote control under /dev/input, hot-plugged ones too
    std::vector<std::string> paths; // when not bAuto: these, used without the keyboard test
};

struct CascadePlatformSettings {
    bool bFullscreen = false;
    unsigned long outputIndex = 1;
    uint32_t overscanPercent = 0;
    // (SDL key name, remote code name), in file order.
    std::vector<std::pair<std::string, std::string>> keyOverrides;
    CascadeRemoteInput remoteInput;
    // (evdev key name, remote code name), in file order.
    std::vector<std::pair<std::string, std::string>> evdevOverrides;
    // The values that could not be used, as standard error said them, for the application to
    // show where the user sees it.
    std::vector<std::string> problems;

    static CascadePlatformSettings& Get();
};
