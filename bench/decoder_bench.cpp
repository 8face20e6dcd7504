// Decoding throughput of each encoding at 1280 x 720 (Tight's also at 1920 x 1080), beside two
// bounds. The reading bound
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
extern "C" void __real__Z9gl_putboxRK11FramebufferiiiiPKt(
    const Framebuffer& fb, int x, int y, int w, int h, const Pixel* buf);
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

extern "C" void __wrap__Z9gl_putboxRK11FramebufferiiiiPKt(
    const Framebuffer& fb, int x, int y, int w, int h, const Pixel* buf)
{
    if (recordedDraws)
        recordedDraws->push_back(
            { DrawCall::Primitive::Put, x, y, w, h, 0, 0, reinterpret_cast<const char*>(buf) });
    __real__Z9gl_putboxRK11FramebufferiiiiPKt(fb, x, y, w, h, buf);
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

// A full-screen update of the desktop in one encoding at one size.
struct Frame {
    Encoding encoding;
    int width = 1280, height = 720;
    // Already a multiple of 32, as the scaler would choose.
    int pitch() const { return width; }
    auto operator<=>(const Frame&) const = default;
};

bool isTight(Encoding encoding)
{
    return encoding == Encoding::TightLossless || encoding == Encoding::TightJpeg6
        || encoding == Encoding::TightJpeg9;
}

// The desktop a frame shows: Tight's shows a photo too, which its JPEG is for.
Picture pictureOf(const Frame& f)
{
    return isTight(f.encoding) ? photoDesktopPicture(f.width, f.height)
                               : desktopPicture(f.width, f.height);
}

// The frame as a server sends it.
const rfbtest::RfbStream& bytesOf(const Frame& f)
{
    static std::map<Frame, rfbtest::RfbStream> frames;
    auto [it, inserted] = frames.try_emplace(f);
    if (inserted)
        it->second = desktopUpdate(pictureOf(f), f.encoding);
    return it->second;
}

void reportThroughput(benchmark::State& state, const Frame& f)
{
    state.SetBytesProcessed(state.iterations() * bytesOf(f).size());
    state.counters["fps"] = benchmark::Counter(state.iterations(), benchmark::Counter::kIsRate);
}

// Each frame is the first after a connection: its zlib streams start anew.
void resetStreams(SessionState& s)
{
    s.zrle.reset();
    s.tight.reset();
}

void BM_Decode(benchmark::State& state, Frame f)
{
    TestEngine engine;
    TestFramebuffer fb(engine.s(), f.width, f.height, f.pitch());
    fb.load(pictureOf(f));
    LoopbackFeed feed(engine.s(), bytesOf(f).bytes);
    if (!feed.connected())
        return state.SkipWithError("no loopback connection");
    for (auto _ : state) {
        resetStreams(engine.s());
        if (!HandleRFBServerMessage(engine.s()))
            return state.SkipWithError("decoding failed");
    }
    reportThroughput(state, f);
}

// The reads and drawing calls one frame costs the decoder, in order.
struct FrameCalls {
    std::vector<int> reads;
    std::vector<DrawCall> draws;
};

// The calls of one frame decoded in engine's session; the pixels of the puts are in its scratch
// buffers, which must outlive their replay.
FrameCalls callsOfOneFrame(TestEngine& engine, const Frame& f)
{
    TestFramebuffer fb(engine.s(), f.width, f.height, f.pitch());
    LoopbackFeed feed(engine.s(), bytesOf(f).bytes);
    FrameCalls calls;
    recordedReads = &calls.reads;
    recordedDraws = &calls.draws;
    resetStreams(engine.s());
    HandleRFBServerMessage(engine.s());
    recordedReads = nullptr;
    recordedDraws = nullptr;
    return calls;
}

void BM_Bound(benchmark::State& state, Frame f)
{
    TestEngine engine;
    const std::vector<int> reads = callsOfOneFrame(engine, f).reads;
    TestFramebuffer fb(engine.s(), f.width, f.height, f.pitch());
    LoopbackFeed feed(engine.s(), bytesOf(f).bytes);
    if (!feed.connected())
        return state.SkipWithError("no loopback connection");
    const int rowBytes = f.width * static_cast<int>(sizeof(Pixel));
    char* const buffer = engine->buffer;
    for (auto _ : state) {
        int row = 0;
        for (const int n : reads) {
            if (!engine->stream.ReadExact(buffer, n))
                return state.SkipWithError("reading failed");
            if (f.encoding != Encoding::Raw || n % rowBytes != 0)
                continue;
            for (int i = 0; i < n / rowBytes; ++i, ++row)
                memcpy(&fb.at(0, row), buffer + i * rowBytes, rowBytes);
        }
    }
    reportThroughput(state, f);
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

void BM_Draw(benchmark::State& state, Frame f)
{
    TestEngine engine;
    const std::vector<DrawCall> draws = callsOfOneFrame(engine, f).draws;
    TestFramebuffer fb(f.width, f.height, f.pitch());
    fb.load(pictureOf(f));
    const Framebuffer target = fb.framebuffer();
    for (auto _ : state) {
        for (const DrawCall& call : draws)
            draw(target, call);
        benchmark::ClobberMemory();
    }
    reportThroughput(state, f);
}

} // namespace

#define DECODER_BENCHMARKS_AT(name, encoding, w, h)                                                \
    BENCHMARK_CAPTURE(BM_Decode, name, Frame { Encoding::encoding, w, h })->UseRealTime();         \
    BENCHMARK_CAPTURE(BM_Bound, name, Frame { Encoding::encoding, w, h })->UseRealTime();          \
    BENCHMARK_CAPTURE(BM_Draw, name, Frame { Encoding::encoding, w, h })->UseRealTime()
#define DECODER_BENCHMARKS(encoding) DECODER_BENCHMARKS_AT(encoding, encoding, 1280, 720)
#define TIGHT_BENCHMARKS(encoding)                                                                 \
    DECODER_BENCHMARKS_AT(encoding##_1280x720, encoding, 1280, 720);                               \
    DECODER_BENCHMARKS_AT(encoding##_1920x1080, encoding, 1920, 1080)

DECODER_BENCHMARKS(Raw);
DECODER_BENCHMARKS(CopyRect);
DECODER_BENCHMARKS(RRE);
DECODER_BENCHMARKS(CoRRE);
DECODER_BENCHMARKS(Hextile);
DECODER_BENCHMARKS(ZRLE);
TIGHT_BENCHMARKS(TightLossless);
TIGHT_BENCHMARKS(TightJpeg6);
TIGHT_BENCHMARKS(TightJpeg9);
