// trevalo-sidebyside: our viewers beside gtk-vnc's and TigerVNC's. First the rate of full-screen
// 1280 x 720 updates each takes from the side-by-side server in each encoding, with the CPU
// time per update; then the frames each window shows while a terminal scrolls on Xvnc, seen
// through a relay between network namespaces, with the CPU it takes; the frames and CPU while a
// small window moves; the time from a key to its picture; the resident memory; and the picture
// changes and bytes of a photo slideshow and a scrolling terminal through limited links. Prints
// tables; asserts nothing.
//
//     trevalo-sidebyside [--seconds S] [--only PART]
//         S: length of each measured run (default 3)
//         PART: rates, frames, moving, keys, memory or links (default: all of them, in that
//         order)
#include "frames_shown.h"
#include "key_to_picture.h"
#include "limited_link.h"
#include "moving_window.h"
#include "resident_memory.h"
#include "scratch_dir.h"
#include "update_rate.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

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

struct Options {
    double seconds = 3;
    std::string only; // empty: every part
};

[[noreturn]] void usage()
{
    std::fprintf(stderr,
        "usage: trevalo-sidebyside [--seconds S] [--only rates|frames|moving|keys|memory|links]  "
        "(0 < S <= 600)\n");
    std::exit(2);
}

Options parseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; i += 2) {
        if (i + 1 >= argc)
            usage();
        if (std::strcmp(argv[i], "--seconds") == 0) {
            char* end = nullptr;
            options.seconds = std::strtod(argv[i + 1], &end);
            if (*end || options.seconds <= 0 || options.seconds > 600)
                usage();
        } else if (std::strcmp(argv[i], "--only") == 0) {
            options.only = argv[i + 1];
        } else {
            usage();
        }
    }
    return options;
}

} // namespace

int main(int argc, char** argv)
{
    setvbuf(stdout, nullptr, _IOLBF, 0);
    const Options options = parseOptions(argc, argv);
    ScratchDir scratch;
    // In the order they run.
    const std::vector<std::pair<std::string, std::function<void()>>> parts = {
        { "rates", [&] { compareUpdateRates(options.seconds, scratch); } },
        { "frames", [&] { compareFramesShown(options.seconds, scratch); } },
        { "moving", [&] { compareMovingWindow(options.seconds, scratch); } },
        { "keys", [&] { compareKeyToPicture(scratch); } },
        { "memory", [&] { compareResidentMemory(scratch); } },
        { "links", [&] { compareLimitedLinks(options.seconds, scratch); } },
    };
    if (!options.only.empty() && std::none_of(parts.begin(), parts.end(), [&](auto& part) {
            return part.first == options.only;
        }))
        usage();
    bool bFirst = true;
    for (const auto& [name, run] : parts) {
        if (!options.only.empty() && options.only != name)
            continue;
        if (!bFirst)
            std::printf("\n");
        bFirst = false;
        run();
    }
    return 0;
}
