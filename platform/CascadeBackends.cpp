// The backend table of the program, and the run loop entry that walks it. Kept apart from the
// core so that the core names no backend; the headless backend is for tests and is not listed,
// so a program never falls back to running without a display.
#include "CascadeApp.h"
#include "CascadeBackend.h"
#include "SdlBackend.h"

#include <cstdio>
#include <memory>

namespace {

const CascadeBackendEntry kBackends[] = {
    { "sdl", &CreateSdlBackend },
};

} // namespace

int CascadeApp::Run(int argc, char** argv)
{
    for (const CascadeBackendEntry& entry : kBackends) {
        std::unique_ptr<CascadeBackend> backend(entry.create());
        if (Start(*backend))
            return RunStarted();
    }
    std::fprintf(stderr, "%s: no display could be opened\n", argc > 0 ? argv[0] : "cascade");
    return 1;
}
