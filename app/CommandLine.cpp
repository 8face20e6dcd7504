#include "CommandLine.h"

#include "Keymaps.h"
#include "output_streams.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The name after the first "-m" anywhere on the line, as the main window takes it; null for none.
const char* keymapOption(int argc, char** argv)
{
    for (int i = 0; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-m") == 0)
            return argv[i + 1];
    }
    return nullptr;
}

void checkKeymapName(const SessionConfig& config, const char* name)
{
    const KeymapDirectory keymaps = makeKeymaps();
    if (keymaps.contains(name))
        return;
    std::string accepted;
    for (const auto& [known, keymap] : keymaps)
        accepted += (accepted.empty() ? "" : ", ") + known;
    printError("%s: unknown keymap '%s' (accepted: %s)\n", config.programName.c_str(), name,
        accepted.c_str());
    std::exit(1);
}

} // namespace

TrevaloArguments checkCommandLine(int argc, char** argv)
{
    // "-kiosk" is the application's, not the viewer's: the options parser never sees it.
    std::vector<char*> viewerArgv;
    TrevaloArguments arguments;
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && std::strcmp(argv[i], "-kiosk") == 0)
            arguments.bKiosk = true;
        else
            viewerArgv.push_back(argv[i]);
    }
    arguments.viewer = processArgs(int(viewerArgv.size()), viewerArgv.data());
    // A server named but unusable (said why already) is a usage error like any other: only a
    // line without a server opens the picker.
    if (arguments.viewer.serverGiven && arguments.viewer.target.hostname.empty())
        std::exit(1);
    if (const char* keymap = keymapOption(argc, argv))
        checkKeymapName(arguments.viewer.config, keymap);
    return arguments;
}
