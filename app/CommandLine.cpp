#include "CommandLine.h"

#include "Keymaps.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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
    std::fprintf(stderr, "%s: unknown keymap '%s' (accepted: %s)\n", config.programName.c_str(),
        name, accepted.c_str());
    std::exit(1);
}

} // namespace

ViewerArguments checkCommandLine(int argc, char** argv)
{
    ViewerArguments arguments = processArgs(argc, argv);
    // A server named but unusable (said why already) is a usage error like any other: only a
    // line without a server opens the picker.
    if (arguments.serverGiven && arguments.target.hostname.empty())
        std::exit(1);
    if (const char* keymap = keymapOption(argc, argv))
        checkKeymapName(arguments.config, keymap);
    return arguments;
}
