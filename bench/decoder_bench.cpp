// Decoding throughput of each encoding at 1280 x 720, beside its bound: the same sequence of
// ReadExact calls, of the same sizes and on the same kind of connection, served by the
// transport's read-ahead as the decoder's are, without decoding (and for Raw, with the rows
// copied by memcpy).
// The read sizes are recorded from the decoder itself: the benchmark is linked with ReadExact
// wrapped (-Wl,--wrap), see CMakeLists.txt.
#include "desktop_frames.h"
#include "desktop_picture.h"
#include "loopback_feed.h"
#include "rfb_stream.h"
#include "rfbproto.h"
#include "sockets.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <map>
#include <vector>

using rfbtest::Picture;
using rfbtest::TestFramebuffer;

namespace {

std::vector<int>* recordedReads = nullptr;

} // namespace

extern "C" bool __real__Z9ReadExactiPci(int sock, char* buf, int n);

// Every ReadExact of the program comes here first.
extern "C" bool __wrap__Z9ReadExactiPci(int sock, char* buf, int n)
{
    if (recordedReads)
        recordedReads->push_back(n);
    return __real__Z9ReadExactiPci(sock, buf, n);
}

namespace {

constexpr int width = 1280, height = 720;
constexpr int pitch = 1280; // already a multiple of 32, as the scaler would choose

// One frame of the desktop in the given encoding, as a server sends it.
const rfbtest::RfbStream& frame(Encoding encoding)
{
    static const Picture desktop = desktopPicture(width, height);
    static std::map<Encoding, rfbtest::RfbStream> frames;
    auto [it, inserted] = frames.try_emplace(encoding);
    if (inserted)
        it->second = desktopUpdate(desktop, encoding);
    return it->second;
}

void reportThroughput(benchmark::State& state, Encoding encoding)
{
    state.SetBytesProcessed(state.iterations() * frame(encoding).size());
    state.counters["fps"] = benchmark::Counter(state.iterations(), benchmark::Counter::kIsRate);
}

void BM_Decode(benchmark::State& state, Encoding encoding)
{
    TestFramebuffer fb(width, height, pitch);
    fb.load(desktopPicture(width, height));
    LoopbackFeed feed(frame(encoding).bytes);
    if (!feed.connected())
        return state.SkipWithError("no loopback connection");
    for (auto _ : state) {
        if (!HandleRFBServerMessage())
            return state.SkipWithError("decoding failed");
    }
    reportThroughput(state, encoding);
}

// The reads one frame costs the decoder, in order.
std::vector<int> readsOfOneFrame(Encoding encoding)
{
    TestFramebuffer fb(width, height, pitch);
    LoopbackFeed feed(frame(encoding).bytes);
    std::vector<int> reads;
    recordedReads = &reads;
    HandleRFBServerMessage();
    recordedReads = nullptr;
    return reads;
}

void BM_Bound(benchmark::State& state, Encoding encoding)
{
    const std::vector<int> reads = readsOfOneFrame(encoding);
    TestFramebuffer fb(width, height, pitch);
    LoopbackFeed feed(frame(encoding).bytes);
    if (!feed.connected())
        return state.SkipWithError("no loopback connection");
    constexpr int rowBytes = width * sizeof(Pixel);
    for (auto _ : state) {
        int row = 0;
        for (const int n : reads) {
            if (!ReadExact(rfbsock, buffer, n))
                return state.SkipWithError("reading failed");
            if (encoding != Encoding::Raw || n % rowBytes != 0)
                continue;
            for (int i = 0; i < n / rowBytes; ++i, ++row)
                memcpy(&fb.at(0, row), buffer + i * rowBytes, rowBytes);
        }
    }
    reportThroughput(state, encoding);
}

} // namespace

#define DECODER_BENCHMARKS(encoding)                                                               \
    BENCHMARK_CAPTURE(BM_Decode, encoding, Encoding::encoding)->UseRealTime();                     \
    BENCHMARK_CAPTURE(BM_Bound, encoding, Encoding::encoding)->UseRealTime()

DECODER_BENCHMARKS(Raw);
DECODER_BENCHMARKS(CopyRect);
DECODER_BENCHMARKS(RRE);
DECODER_BENCHMARKS(CoRRE);
DECODER_BENCHMARKS(Hextile);
