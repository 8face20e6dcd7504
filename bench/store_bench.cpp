// Reading the settings store: a large file that parses, and the same file with its last line
// broken, whose line at fault must be found in about one more parse, not one per line or one
// per halving of the file.
#include "CascadeSettings.h"
#include "scratch_dir.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// A store of about megabytes MB under a fresh XDG_CONFIG_HOME; with broken, a last line that
// does not parse.
void writeStore(const ScratchDir& home, int64_t megabytes, bool broken)
{
    std::filesystem::create_directories(home.path() / "cascade");
    std::ofstream store(home.path() / "cascade" / "settings.ini", std::ios::binary);
    store << "[tv.example.app]\n";
    const std::string value(80, 'v');
    for (int64_t i = 0, bytes = 0; bytes < megabytes << 20; ++i) {
        const std::string line = "k" + std::to_string(i) + "=" + value + "\n";
        store << line;
        bytes += static_cast<int64_t>(line.size());
    }
    if (broken)
        store << "this is no setting\n";
    setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
}

void measureRead(benchmark::State& state, bool broken)
{
    const ScratchDir home;
    writeStore(home, state.range(0), broken);
    for (auto _ : state) {
        const CascadeSection section = CascadeSettings("tv.example.app").Read();
        if (section.Problem().empty() == broken)
            state.SkipWithError("the store did not read as expected");
    }
    state.SetBytesProcessed(state.iterations() * (state.range(0) << 20));
}

void BM_ReadStore(benchmark::State& state)
{
    measureRead(state, false);
}

void BM_ReadBrokenStore(benchmark::State& state)
{
    measureRead(state, true);
}

} // namespace

BENCHMARK(BM_ReadStore)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBrokenStore)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);
