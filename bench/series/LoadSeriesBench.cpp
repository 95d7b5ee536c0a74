// Loading a whole series into a slot of the image store: 500 generated
// 512 x 512 CT slices (16-bit, 512 KiB of pixels each) listed in the series
// item's image list and read by LoadSerie with every image read now.
//
//   LoadSeriesIntoSlot  GetSeries + LoadSerie (load all) into a free slot.
//                       Counters:
//                         time_ratio    load time / time to read the same
//                                       files into memory (goal 1.5)
//                         memory_ratio  growth of the memory allocated during
//                                       the load / pixel bytes (goal 1.1)
//                         object_ratio  bytes of the objects the store holds
//                                       / pixel bytes
//   ReadSameBytes       the baseline: every file read whole into memory, into
//                       blocks made once before the runs (the load fills
//                       blocks of its own; making them is not reading).
//
// The files lie in the page cache for both (written once before the runs).

#include "series/SeriesWorld.h"

#include <algorithm>

namespace {

constexpr int32_t Slices = 500;

benchsupport::SeriesWorld& world()
{
    static benchsupport::SeriesWorld* w = [] {
        benchsupport::SeriesWorldSpec spec;
        spec.ProgramName = "bench_series";
        spec.FolderPrefix = "devodir-seriesbench";
        spec.Slices = Slices;
        spec.Size = 512;
        spec.SliceSpacing = 1.0;
        spec.PixelSpacing = "0.7\\0.7";
        return new benchsupport::SeriesWorld(spec);   // lives until the process ends
    }();
    return *w;
}

void LoadSeriesIntoSlot(benchmark::State& state)
{
    benchsupport::SeriesWorld& w = world();
    if (!w.imagingLoaded) {
        state.SkipWithError("the imaging library was not found beside the bench folder");
        return;
    }
    // The fastest run of each: the machine's other work only slows runs down.
    double loadSeconds = 1e9;
    double readSeconds = 1e9;
    double memoryRatio = 0;
    double objectRatio = 0;
    for (auto _ : state) {
        state.PauseTiming();
        readSeconds = std::min(readSeconds, w.readAll());
        const double before = benchsupport::AllocatedBytes();
        const auto start = std::chrono::steady_clock::now();
        state.ResumeTiming();
        int32_t slot = 0;
        const bool loaded = w.load(slot);
        state.PauseTiming();
        loadSeconds =
            std::min(loadSeconds, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        memoryRatio = (benchsupport::AllocatedBytes() - before) / w.PixelBytes();
        objectRatio = w.objectBytes(slot) / w.PixelBytes();
        w.form->ReleaseSeries(slot);
        state.ResumeTiming();
        if (!loaded)
            state.SkipWithError("the series was not loaded whole");
    }
    state.counters["time_ratio"] = loadSeconds / readSeconds;
    state.counters["load_ms"] = loadSeconds * 1000;
    state.counters["read_ms"] = readSeconds * 1000;
    state.counters["memory_ratio"] = memoryRatio;
    state.counters["object_ratio"] = objectRatio;
}

void ReadSameBytes(benchmark::State& state)
{
    benchsupport::SeriesWorld& w = world();
    for (auto _ : state)
        benchmark::DoNotOptimize(w.readAll());
}

} // namespace

BENCHMARK(LoadSeriesIntoSlot)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadSameBytes)->Iterations(3)->Unit(benchmark::kMillisecond);
