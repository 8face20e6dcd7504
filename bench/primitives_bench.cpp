// The fill and copy primitives beside memset and memmove of the same bytes, row by row, for
// a whole 1280 x 720 screen and for one 16 x 16 tile.
#include "fbgl.h"
#include "rfb_stream.h"

#include <benchmark/benchmark.h>
#include <cstring>

using rfbtest::TestFramebuffer;

namespace {

// Runs draw(fb, target, w, h) over a box of the size in the benchmark's arguments, target
// being fb's framebuffer as the primitives take it.
template<typename Draw>
void measure(benchmark::State& state, Draw draw)
{
    const int w = state.range(0), h = state.range(1);
    TestFramebuffer fb(1280, 720, 1280);
    const Framebuffer target = fb.framebuffer();
    for (auto _ : state) {
        draw(fb, target, w, h);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * w * h * sizeof(Pixel));
}

void BM_FillBox(benchmark::State& state)
{
    measure(state, [](TestFramebuffer&, const Framebuffer& target, int w, int h) {
        gl_fillbox(target, 0, 0, w, h, 0x1234);
    });
}

void BM_Memset(benchmark::State& state)
{
    measure(state, [](TestFramebuffer& fb, const Framebuffer&, int w, int h) {
        for (int y = 0; y < h; ++y)
            memset(&fb.at(0, y), 0x12, w * sizeof(Pixel));
    });
}

// A scroll up by one text line: the box below moves 16 rows up.
void BM_CopyBox(benchmark::State& state)
{
    measure(state, [](TestFramebuffer&, const Framebuffer& target, int w, int h) {
        gl_copybox(target, 0, 16, w, h, 0, 0);
    });
}

void BM_Memmove(benchmark::State& state)
{
    measure(state, [](TestFramebuffer& fb, const Framebuffer&, int w, int h) {
        for (int y = 0; y < h; ++y)
            memmove(&fb.at(0, y), &fb.at(0, y + 16), w * sizeof(Pixel));
    });
}

} // namespace

BENCHMARK(BM_FillBox)->Args({ 1280, 720 })->Args({ 16, 16 });
BENCHMARK(BM_Memset)->Args({ 1280, 720 })->Args({ 16, 16 });
BENCHMARK(BM_CopyBox)->Args({ 1280, 704 })->Args({ 16, 16 });
BENCHMARK(BM_Memmove)->Args({ 1280, 704 })->Args({ 16, 16 });
