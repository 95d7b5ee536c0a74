// Loading a large series as a user does: 2,000 generated 512 x 512 CT slices
// (16-bit, 1,000 MiB of pixels) read by LoadSerie with every image read now,
// the allocator set up as the program sets it, the window's messages
// processed where the load processes them.
//
//   LoadLargeSeries  Counters:
//                      peak_ratio   the highest resident memory of the
//                                   process during the load, above what it
//                                   held before, / pixel bytes (goal 1.15)
//                      held_ratio   resident memory after the load, above
//                                   what it held before, / pixel bytes
//                      busy_ms      the longest stretch the GUI thread spent
//                                   without coming back to its event loop
//                                   (goal: at most 250)
//                      load_ms      the whole load
//
// The slowest and largest of the runs count: the goals hold for every load.

#include "GuiBusyProbe.h"
#include "ProcessMemory.h"
#include "series/SeriesWorld.h"

#include <algorithm>

namespace
{

constexpr int32_t Slices = 2000;

benchsupport::SeriesWorld& world()
{
    static benchsupport::SeriesWorld* w = [] {
        benchsupport::SeriesWorldSpec spec;
        spec.ProgramName = "bench_large_series";
        spec.FolderPrefix = "devodir-largeseriesbench";
        spec.Slices = Slices;
        spec.Size = 512;
        spec.SliceSpacing = 1.0;
        spec.PixelSpacing = "0.7\\0.7";
        spec.Baseline = false;
        spec.ProgramHeap = true;
        return new benchsupport::SeriesWorld(spec); // lives until the process ends
    }();
    return *w;
}

void LoadLargeSeries(benchmark::State& state)
{
    benchsupport::SeriesWorld& w = world();
    if (!w.imagingLoaded) {
        state.SkipWithError("the imaging library was not found beside the bench folder");
        return;
    }
    // The load processes the window's messages as in the program.
    w.form->ProcessMessagesCall = [] { Application->ProcessMessages(); };
    benchsupport::GuiBusyProbe probe;
    double peakRatio = 0;
    double heldRatio = 0;
    double busy = 0;
    double loadSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        benchsupport::ResetPeak();
        const double before = benchsupport::StatusBytes("VmRSS");
        const auto start = std::chrono::steady_clock::now();
        state.ResumeTiming();
        int32_t slot = 0;
        probe.Start();
        const bool loaded = w.load(slot);
        probe.Stop();
        state.PauseTiming();
        loadSeconds = std::max(
            loadSeconds, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        peakRatio = std::max(peakRatio, (benchsupport::StatusBytes("VmHWM") - before) / w.PixelBytes());
        heldRatio = std::max(heldRatio, (benchsupport::StatusBytes("VmRSS") - before) / w.PixelBytes());
        busy = std::max(busy, probe.LongestMs());
        w.form->ReleaseSeries(slot);
        state.ResumeTiming();
        if (!loaded)
            state.SkipWithError("the series was not loaded whole");
    }
    state.counters["peak_ratio"] = peakRatio;
    state.counters["held_ratio"] = heldRatio;
    state.counters["busy_ms"] = busy;
    state.counters["load_ms"] = loadSeconds * 1000;
}

} // namespace

BENCHMARK(LoadLargeSeries)->Iterations(2)->Unit(benchmark::kMillisecond);
