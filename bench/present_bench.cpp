// present_bench: what presenting a frame costs on the SDL backend in a window under Xvfb (Google
// Benchmark). A scaler shows a 1280 x 720 or 1920 x 1080 source fitted into the 1280 x 720
// output under a transparent main window; each iteration changes something, then runs the loop
// until the frame is out. The CPU column is the whole process (the software GL driver renders on
// threads of its own); "xvfb_ms" is the X server's CPU per iteration.
#include "CascadeApp.h"
#include "CascadeBitmap.h"
#include "CascadeWindow.h"
#include "SdlBackend.h"
#include "VideoScaler.h"
#include "process_cpu.h"
#include "scratch_dir.h"
#include "x_display.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace {

constexpr CascadeDims kOutput(1280, 720);
constexpr CascadeDims kSources[] = { { 1280, 720 }, { 1920, 1080 } };
constexpr CascadeRect kSmallChange(600, 400, 64, 32);

// The main window's transparent hole over the picture.
class Hole : public CascadeWindow {
public:
    void OnPaint(CascadeBitmap& bitmap) override
    {
        bitmap.FillRect(GetRectAbsolute(), CascadeColor(0));
    }
};

// A small opaque square where the viewer draws its pointer.
class Pointer : public CascadeWindow {
public:
    void OnPaint(CascadeBitmap& bitmap) override
    {
        bitmap.FillRect(GetRectAbsolute(), CascadeColor(255, 255, 255, 255));
    }
};

class BenchApp : public CascadeApp {
public:
    Hole hole;
    Pointer pointer;

    void OnAppInit() override
    {
        hole.SetRectAbsolute({ 0, 0, kOutput.w, kOutput.h });
        hole.Materialize(kAppNormal);
        hole.AddChild(&pointer);
    }
};

// The app on the SDL backend, with a scaler whose source can be changed piece by piece.
class PresentRig {
public:
    explicit PresentRig(pid_t xvfb)
        : m_xvfb(xvfb)
    {
        if (!m_app.Start(m_backend))
            throw std::runtime_error("the SDL backend does not open");
        m_app.RunUntilIdle();
    }
    ~PresentRig()
    {
        release();
        m_app.Finish();
    }

    // Shows a fresh source of that size fitted into the output, and the pointer or not.
    void show(const CascadeDims& source, bool bPointer)
    {
        release();
        unsigned long pitch = 0;
        m_scaler.Open(kColorFormatRGB565);
        m_scaler.SetSourceWindow(source, pitch);
        m_pitch = uint32_t(pitch);
        m_pVram = m_scaler.AllocateScalerVRAM(source.h * pitch * 2);
        m_scaler.SetSourceVRAM(m_pVram);
        const uint32_t h = kOutput.w * source.h / source.w;
        const CascadeRect dest(0, int32_t(kOutput.h - h) / 2, kOutput.w, h);
        m_scaler.SetDestWindow(dest, false);
        m_scaler.SetCropWindow(dest);
        m_scaler.Show(kBlendModeAdd);
        m_app.pointer.SetRectRelative(bPointer ? CascadeRect(100, 100, 16, 16) : CascadeRect());
        m_app.RunUntilIdle();
    }

    // Writes a new colour into area of the source and tells the scaler.
    void changeVideo(const CascadeRect& area)
    {
        ++m_colour;
        auto* pixels = reinterpret_cast<uint16_t*>(m_pVram);
        for (uint32_t row = 0; row < area.h; ++row)
            std::fill_n(pixels + size_t(area.y + row) * m_pitch + area.x, area.w, m_colour);
        m_scaler.NotifySourceChanged(area);
    }

    // Moves the pointer one pixel to the right and back, as a held arrow key does.
    void movePointer()
    {
        CascadeRect rect = m_app.pointer.GetRectRelative();
        rect.x = rect.x == 100 ? 101 : 100;
        m_app.pointer.SetRectRelative(rect);
    }

    void present() { m_app.RunUntilIdle(); }
    double xvfbSeconds() const { return cpuSeconds(m_xvfb); }

private:
    void release()
    {
        if (m_pVram != nullptr)
            m_scaler.FreeScalerVRAM(m_pVram);
        m_pVram = nullptr;
        m_scaler.Close();
    }

    pid_t m_xvfb;
    BenchApp m_app;
    SdlBackend m_backend;
    VideoScaler m_scaler;
    unsigned char* m_pVram = nullptr;
    uint32_t m_pitch = 0;
    uint16_t m_colour = 0;
};

// Runs change then a present for each iteration, with the X server's CPU as a counter.
template<typename Change>
void measure(benchmark::State& state, PresentRig& rig, Change change)
{
    const double xvfbBefore = rig.xvfbSeconds();
    for (auto _ : state) {
        change();
        rig.present();
    }
    state.counters["xvfb_ms"] = benchmark::Counter(
        (rig.xvfbSeconds() - xvfbBefore) * 1000, benchmark::Counter::kAvgIterations);
}

void registerBenchmarks(PresentRig& rig)
{
    for (const CascadeDims source : kSources) {
        const std::string size = std::to_string(source.w) + "x" + std::to_string(source.h);
        const auto add = [&](const std::string& name, bool bPointer, auto change) {
            benchmark::RegisterBenchmark((name + "/" + size).c_str(),
                [&rig, source, bPointer, change](benchmark::State& state) {
                    rig.show(source, bPointer);
                    measure(state, rig, [&rig, change] { change(rig); });
                })
                ->MeasureProcessCPUTime()
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
        };
        add("BM_PresentSmallVideoChange", false,
            [](PresentRig& r) { r.changeVideo(kSmallChange); });
        add("BM_PresentSmallVideoChangeUnderPointer", true,
            [](PresentRig& r) { r.changeVideo(kSmallChange); });
        add("BM_PresentWholeVideoChange", false, [source](PresentRig& r) {
            r.changeVideo({ 0, 0, source.w, source.h });
        });
        add("BM_PresentPointerMove", true, [](PresentRig& r) { r.movePointer(); });
    }
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    ScratchDir scratch;
    XvfbDisplay display({ int(kOutput.w), int(kOutput.h), 24 }, scratch.path().string());
    setenv("DISPLAY", display.name().c_str(), 1);
    setenv("XDG_CONFIG_HOME", scratch.path().c_str(), 1);
    PresentRig rig(display.pid());
    registerBenchmarks(rig);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
