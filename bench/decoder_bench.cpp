// Decoding throughput of each encoding at 1280 x 720, beside two bounds. The reading bound
// makes the same sequence of ReadExact calls, of the same sizes and on the same kind of
// connection, served by the transport's read-ahead as the decoder's are, without decoding (and
// for Raw, with the rows copied by memcpy). The drawing bound makes the decoder's calls of the
// drawing primitives, with the same boxes, and reads nothing. A decoder costs at least the sum:
// what it adds to that is its own.
// The calls are recorded from the decoder itself: the benchmark is linked with ReadExact and
// the primitives wrapped (-Wl,--wrap), see CMakeLists.txt.
#include "desktop_frames.h"
#include "desktop_picture.h"
#include "loopback_feed.h"
#include "rfb_stream.h"
#include "rfbproto.h"
#include "sockets.h"
#include "zrle.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <map>
#include <vector>

using rfbtest::Picture;
using rfbtest::TestFramebuffer;

namespace {

// One call of a drawing primitive, as the decoder made it.
struct DrawCall {
    enum class Primitive { Fill, Put, Copy } primitive;
    int a, b, c, d, e, f; // the int arguments in order
    const char* source; // Put's pixels
};

std::vector<int>* recordedReads = nullptr;
std::vector<DrawCall>* recordedDraws = nullptr;

} // namespace

extern "C" bool __real__Z9ReadExactiPci(int sock, char* buf, int n);
extern "C" void __real__Z10gl_fillboxiiiii(int x, int y, int w, int h, int col);
extern "C" void __real__Z16CopyDataToScreenPKciiii(const char* buf, int x, int y, int w, int h);
extern "C" void __real__Z10gl_copyboxiiiiii(int xsrc, int ysrc, int w, int h, int x, int y);

// Every ReadExact and every drawing call of the program comes here first.
extern "C" bool __wrap__Z9ReadExactiPci(int sock, char* buf, int n)
{
    if (recordedReads)
        recordedReads->push_back(n);
    return __real__Z9ReadExactiPci(sock, buf, n);
}

extern "C" void __wrap__Z10gl_fillboxiiiii(int x, int y, int w, int h, int col)
{
    if (recordedDraws)
        recordedDraws->push_back({ DrawCall::Primitive::Fill, x, y, w, h, col, 0, nullptr });
    __real__Z10gl_fillboxiiiii(x, y, w, h, col);
}

extern "C" void __wrap__Z16CopyDataToScreenPKciiii(const char* buf, int x, int y, int w, int h)
{
    if (recordedDraws)
        recordedDraws->push_back({ DrawCall::Primitive::Put, x, y, w, h, 0, 0, buf });
    __real__Z16CopyDataToScreenPKciiii(buf, x, y, w, h);
}

extern "C" void __wrap__Z10gl_copyboxiiiiii(int xsrc, int ysrc, int w, int h, int x, int y)
{
    if (recordedDraws)
        recordedDraws->push_back({ DrawCall::Primitive::Copy, xsrc, ysrc, w, h, x, y, nullptr });
    __real__Z10gl_copyboxiiiiii(xsrc, ysrc, w, h, x, y);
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
        if (encoding == Encoding::ZRLE)
            ResetZRLEStream();
        if (!HandleRFBServerMessage())
            return state.SkipWithError("decoding failed");
    }
    reportThroughput(state, encoding);
}

// The reads and drawing calls one frame costs the decoder, in order.
struct FrameCalls {
    std::vector<int> reads;
    std::vector<DrawCall> draws;
};

FrameCalls callsOfOneFrame(Encoding encoding)
{
    TestFramebuffer fb(width, height, pitch);
    LoopbackFeed feed(frame(encoding).bytes);
    FrameCalls calls;
    recordedReads = &calls.reads;
    recordedDraws = &calls.draws;
    ResetZRLEStream();
    HandleRFBServerMessage();
    recordedReads = nullptr;
    recordedDraws = nullptr;
    return calls;
}

void BM_Bound(benchmark::State& state, Encoding encoding)
{
    const std::vector<int> reads = callsOfOneFrame(encoding).reads;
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

void draw(const DrawCall& call)
{
    switch (call.primitive) {
    case DrawCall::Primitive::Fill:
        return gl_fillbox(call.a, call.b, call.c, call.d, call.e);
    case DrawCall::Primitive::Put:
        return CopyDataToScreen(call.source, call.a, call.b, call.c, call.d);
    case DrawCall::Primitive::Copy:
        return gl_copybox(call.a, call.b, call.c, call.d, call.e, call.f);
    }
}

void BM_Draw(benchmark::State& state, Encoding encoding)
{
    const std::vector<DrawCall> draws = callsOfOneFrame(encoding).draws;
    TestFramebuffer fb(width, height, pitch);
    fb.load(desktopPicture(width, height));
    for (auto _ : state) {
        for (const DrawCall& call : draws)
            draw(call);
        benchmark::ClobberMemory();
    }
    reportThroughput(state, encoding);
}

} // namespace

#define DECODER_BENCHMARKS(encoding)                                                               \
    BENCHMARK_CAPTURE(BM_Decode, encoding, Encoding::encoding)->UseRealTime();                     \
    BENCHMARK_CAPTURE(BM_Bound, encoding, Encoding::encoding)->UseRealTime();                      \
    BENCHMARK_CAPTURE(BM_Draw, encoding, Encoding::encoding)->UseRealTime()

DECODER_BENCHMARKS(Raw);
DECODER_BENCHMARKS(CopyRect);
DECODER_BENCHMARKS(RRE);
DECODER_BENCHMARKS(CoRRE);
DECODER_BENCHMARKS(Hextile);
DECODER_BENCHMARKS(ZRLE);
