// The backend table of the program, and the run loop entry that walks it. Kept apart from the
// core so that the core names no backend; the headless backend is for tests and is not listed,
// so a program never falls back to running without a display. Beside the backend, the evdev
// source reads the TV remotes that reach Linux as input devices.
#include "CascadeApp.h"
#include "CascadeBackend.h"
#include "CascadeGLibLog.h"
#include "CascadePlatformSettings.h"
#include "EvdevInputSource.h"
#include "SdlBackend.h"
#include "output_streams.h"

#include <cstdio>
#include <memory>
#include <optional>

namespace {

const CascadeBackendEntry kBackends[] = {
    { "sdl", &CreateSdlBackend },
};

} // namespace

int CascadeApp::Run(int argc, char** argv)
{
    CascadeRouteGLibLog();
    std::string whyNot;
    for (const CascadeBackendEntry& entry : kBackends) {
        std::unique_ptr<CascadeBackend> backend(entry.create());
        if (!Attach(*backend, whyNot))
            continue;
        const CascadePlatformSettings& settings = CascadePlatformSettings::Get();
        std::optional<EvdevInputSource> remotes;
        if (settings.remoteInput.bAuto || !settings.remoteInput.paths.empty())
            remotes.emplace(EvdevSourceOptions { .input = settings.remoteInput,
                                .keyOverrides = settings.evdevOverrides },
                [this](unsigned long code, bool bDown) { PostRemoteKey(code, bDown); });
        Begin();
        RunLoop();
        // No key may be posted once the windows have gone.
        remotes.reset();
        return Finish();
    }
    printError("%s: no display: %s\n", argc > 0 ? argv[0] : "cascade", whyNot.c_str());
    return 1;
}
