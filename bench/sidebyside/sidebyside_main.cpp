// trevalo-sidebyside: our viewers beside gtk-vnc's and TigerVNC's. First the rate of full-screen
// 1280 x 720 updates each takes from the side-by-side server in each encoding, with the CPU
// time per update; then the frames each window shows while a terminal scrolls on Xvnc, seen
// through a relay between network namespaces. Prints tables; asserts nothing.
//
//     trevalo-sidebyside [--seconds S]     S: length of each measured run (default 3)
#include "frames_shown.h"
#include "scratch_dir.h"
#include "update_rate.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

constexpr int kWidth = 1280, kHeight = 720;
// The encodings every viewer compared offers (TigerVNC's has no CoRRE).
constexpr Encoding kEncodings[]
    = { Encoding::Raw, Encoding::CopyRect, Encoding::RRE, Encoding::Hextile };

using Results = std::map<std::pair<Encoding, std::string>, UpdateResult>;

void printRow(Encoding encoding, const std::string& viewer, const UpdateResult& r)
{
    std::printf("%-9s %-17s ", encodingName(encoding), viewer.c_str());
    if (!r.figures) {
        std::printf("(%s)\n", r.note.c_str());
        return;
    }
    const UpdateFigures& f = *r.figures;
    std::printf("%-7s %10.1f %14.3f", f.format.c_str(), f.updatesPerSecond, f.cpuMsPerUpdate);
    if (f.displayCpuMsPerUpdate)
        std::printf(" %19.3f\n", *f.displayCpuMsPerUpdate);
    else
        std::printf(" %19s\n", "-");
}

void printRatios(Encoding encoding, const Results& results)
{
    for (const Viewer& ours : sideBySideViewers()) {
        for (const Viewer& peer : sideBySideViewers()) {
            if (!ours.ours || peer.ours)
                continue;
            const auto& a = results.at({ encoding, ours.name }).figures;
            const auto& b = results.at({ encoding, peer.name }).figures;
            if (!a || !b)
                continue;
            std::printf("%-9s %-17s / %-16s %6.2fx updates/s  %5.2fx CPU ms/update\n",
                encodingName(encoding), ours.name.c_str(), peer.name.c_str(),
                a->updatesPerSecond / b->updatesPerSecond, a->cpuMsPerUpdate / b->cpuMsPerUpdate);
        }
    }
}

void compareUpdateRates(double seconds, const ScratchDir& scratch)
{
    UpdateServer server(kWidth, kHeight);
    std::printf("Full-screen %d x %d updates from the side-by-side server on loopback, %.1f s per "
                "run; CPU from /proc/PID/stat\n\n",
        kWidth, kHeight, seconds);
    std::printf("%-9s %-17s %-7s %10s %14s %19s\n", "encoding", "viewer", "format", "updates/s",
        "CPU ms/update", "X server ms/update");
    Results results;
    int run = 0;
    for (const Encoding encoding : kEncodings) {
        for (const Viewer& viewer : sideBySideViewers()) {
            const auto dir = scratch.path() / ("run" + std::to_string(run++));
            const UpdateResult& r = results[{ encoding, viewer.name }]
                = measureUpdateRate(server, viewer, encoding, seconds, dir);
            printRow(encoding, viewer.name, r);
        }
    }
    std::printf(
        "\nOurs against each peer (updates/s above 1x is faster; CPU below 1x is less)\n\n");
    for (const Encoding encoding : kEncodings)
        printRatios(encoding, results);
}

double secondsOption(int argc, char** argv)
{
    if (argc == 1)
        return 3;
    char* end = nullptr;
    const double s
        = argc == 3 && std::strcmp(argv[1], "--seconds") == 0 ? std::strtod(argv[2], &end) : 0;
    if (!end || *end || s <= 0 || s > 600) {
        std::fprintf(stderr, "usage: trevalo-sidebyside [--seconds S]  (0 < S <= 600)\n");
        std::exit(2);
    }
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    setvbuf(stdout, nullptr, _IOLBF, 0);
    const double seconds = secondsOption(argc, argv);
    ScratchDir scratch;
    compareUpdateRates(seconds, scratch);
    std::printf("\n");
    compareFramesShown(seconds, scratch);
    return 0;
}
