// Decoding throughput of each encoding at 1280 x 720, beside two bounds. The reading bound
// makes the same sequence of ReadExact calls, of the same sizes and on the same kind of
// connection, served by the transport's read-ahead as the decoder's are, without decoding (and
// for Raw, with the rows copied by memcpy). The drawing bound makes the decoder's calls of the
// drawing primitives, with the same boxes, and reads nothing. A decoder costs at least the sum:
// what it adds to that is its own.
// The calls are recorded from the decoder itself: the benchmark is linked with the stream's
// ReadExact and the primitives wrapped (-Wl,--wrap), see CMakeLists.txt.
#include "desktop_frames.h"
#include "desktop_picture.h"
#include "loopback_feed.h"
#include "rfb_stream.h"
#include "rfbproto.h"
#include "test_engine.h"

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

// The real functions under their mangled names: Stream::ReadExact(char*, int), which takes the
// stream as its first argument, and the primitives, which take the framebuffer first.
extern "C" bool __real__ZN6Stream9ReadExactEPci(Stream* stream, char* buf, int n);
extern "C" void __real__Z10gl_fillboxRK11Framebufferiiiii(
    const Framebuffer& fb, int x, int y, int w, int h, int col);
extern "C" void __real__Z16CopyDataToScreenRK11FramebufferPKciiii(
    const Framebuffer& fb, const char* buf, int x, int y, int w, int h);
extern "C" void __real__Z10gl_copyboxRK11Framebufferiiiiii(
    const Framebuffer& fb, int xsrc, int ysrc, int w, int h, int x, int y);

// Every ReadExact and every drawing call of the program comes here first.
extern "C" bool __wrap__ZN6Stream9ReadExactEPci(Stream* stream, char* buf, int n)
{
    if (recordedReads)
        recordedReads->push_back(n);
    return __real__ZN6Stream9ReadExactEPci(stream, buf, n);
}

extern "C" void __wrap__Z10gl_fillboxRK11Framebufferiiiii(
    const Framebuffer& fb, int x, int y, int w, int h, int col)
{
    if (recordedDraws)
        recordedDraws->push_back({ DrawCall::Primitive::Fill, x, y, w, h, col, 0, nullptr });
    __real__Z10gl_fillboxRK11Framebufferiiiii(fb, x, y, w, h, col);
}

extern "C" void __wrap__Z16CopyDataToScreenRK11FramebufferPKciiii(
    const Framebuffer& fb, const char* buf, int x, int y, int w, int h)
{
    if (recordedDraws)
        recordedDraws->push_back({ DrawCall::Primitive::Put, x, y, w, h, 0, 0, buf });
    __real__Z16CopyDataToScreenRK11FramebufferPKciiii(fb, buf, x, y, w, h);
}

extern "C" void __wrap__Z10gl_copyboxRK11Framebufferiiiiii(
    const Framebuffer& fb, int xsrc, int ysrc, int w, int h, int x, int y)
{
    if (recordedDraws)
        recordedDraws->push_back({ DrawCall::Primitive::Copy, xsrc, ysrc, w, h, x, y, nullptr });
    __real__Z10gl_copyboxRK11Framebufferiiiiii(fb, xsrc, ysrc, w, h, x, y);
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
    TestEngine engine;
    TestFramebuffer fb(engine.s(), width, height, pitch);
    fb.load(desktopPicture(width, height));
    LoopbackFeed feed(engine.s(), frame(encoding).bytes);
    if (!feed.connected())
        return state.SkipWithError("no loopback connection");
    for (auto _ : state) {
        if (encoding == Encoding::ZRLE)
            engine->zrle.reset();
        if (!HandleRFBServerMessage(engine.s()))
            return state.SkipWithError("decoding failed");
    }
    reportThroughput(state, encoding);
}

// The reads and drawing calls one frame costs the decoder, in order.
struct FrameCalls {
    std::vector<int> reads;
    std::vector<DrawCall> draws;
};

// The calls of one frame decoded in engine's session; the pixels of the puts are in its scratch
// buffer, which must outlive their replay.
FrameCalls callsOfOneFrame(TestEngine& engine, Encoding encoding)
{
    TestFramebuffer fb(engine.s(), width, height, pitch);
    LoopbackFeed feed(engine.s(), frame(encoding).bytes);
    FrameCalls calls;
    recordedReads = &calls.reads;
    recordedDraws = &calls.draws;
    HandleRFBServerMessage(engine.s());
    recordedReads = nullptr;
    recordedDraws = nullptr;
    return calls;
}

void BM_Bound(benchmark::State& state, Encoding encoding)
{
    TestEngine engine;
    const std::vector<int> reads = callsOfOneFrame(engine, encoding).reads;
    TestFramebuffer fb(engine.s(), width, height, pitch);
    LoopbackFeed feed(engine.s(), frame(encoding).bytes);
    if (!feed.connected())
        return state.SkipWithError("no loopback connection");
    constexpr int rowBytes = width * sizeof(Pixel);
    char* const buffer = engine->buffer;
    for (auto _ : state) {
        int row = 0;
        for (const int n : reads) {
            if (!engine->stream.ReadExact(buffer, n))
                return state.SkipWithError("reading failed");
            if (encoding != Encoding::Raw || n % rowBytes != 0)
                continue;
            for (int i = 0; i < n / rowBytes; ++i, ++row)
                memcpy(&fb.at(0, row), buffer + i * rowBytes, rowBytes);
        }
    }
    reportThroughput(state, encoding);
}

void draw(const Framebuffer& fb, const DrawCall& call)
{
    switch (call.primitive) {
    case DrawCall::Primitive::Fill:
        return gl_fillbox(fb, call.a, call.b, call.c, call.d, call.e);
    case DrawCall::Primitive::Put:
        return CopyDataToScreen(fb, call.source, call.a, call.b, call.c, call.d);
    case DrawCall::Primitive::Copy:
        return gl_copybox(fb, call.a, call.b, call.c, call.d, call.e, call.f);
    }
}

void BM_Draw(benchmark::State& state, Encoding encoding)
{
    TestEngine engine;
    const std::vector<DrawCall> draws = callsOfOneFrame(engine, encoding).draws;
    TestFramebuffer fb(width, height, pitch);
    fb.load(desktopPicture(width, height));
    const Framebuffer target = fb.framebuffer();
    for (auto _ : state) {
        for (const DrawCall& call : draws)
            draw(target, call);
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
