// Starting the programs of this build. A cross build's programs run under an emulator
// (qemu-user, the toolchain's CMAKE_CROSSCOMPILING_EMULATOR) that the kernel does not start by
// itself, so a test puts it in front of them; a native build has none and runs them directly.
#pragma once

#include <iterator>
#include <sstream>
#include <string>
#include <vector>

// The command that runs argv, one of our programs and its arguments: under the emulator, if
// there is one.
inline std::vector<std::string> targetCommand(const std::vector<std::string>& argv)
{
    std::istringstream emulator(TREVALO_EMULATOR);
    std::vector<std::string> command { std::istream_iterator<std::string>(emulator), {} };
    command.insert(command.end(), argv.begin(), argv.end());
    return command;
}

// GoogleTest's "threadsafe" death tests start the test program again, which only the emulator
// can do; "fast" forks without starting it.
inline const char* deathTestStyle()
{
    return TREVALO_EMULATOR[0] == '\0' ? "threadsafe" : "fast";
}
