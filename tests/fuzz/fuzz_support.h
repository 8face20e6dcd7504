// Shared pieces of the fuzz targets. The engine prints a diagnostic for nearly every hostile
// input; those lines would bury libFuzzer's own report, so they go to /dev/null. libFuzzer and
// the sanitizers keep writing to the real standard error: they hold their own handle on it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

inline void silenceEngineOutput()
{
    FILE* null = fopen("/dev/null", "w");
    if (!null)
        abort();
    stdout = null;
    stderr = null;
}

} // namespace fuzz
