// The reconstruction engine's work on a source series: 300 generated
// 512 x 512 16-bit CT slices, 1 mm apart with 0.5 mm pixels, loaded into the
// image store with every image read.
//
//   OpenSourceVolume  builds the view of the source every reconstruction
//                     pass reads (each pass builds one). Counters:
//                       held_ratio    (bytes of the series' blocks + what the
//                                     volume allocates) / raw pixel bytes
//                                     157,286,400 (goal at most 1.10)
//                       growth_ratio  allocator growth during the build / raw
//                                     pixel bytes (goal at most 0.01)
//                       time_ratio    build time / time to read the same
//                                     files whole into memory (goal at most 0.02)
//   ReadSameBytes     the baseline: every file read whole into memory.

#include "series/SeriesWorld.h"

#include "MprSourceVolume.h"
#include "Tmprf.h"

#include <algorithm>

namespace {

constexpr int32_t Slices = 300;

benchsupport::SeriesWorld& world()
{
    static benchsupport::SeriesWorld* w = [] {
        benchsupport::SeriesWorldSpec spec;
        spec.ProgramName = "bench_mpr";
        spec.FolderPrefix = "devodir-mprbench";
        spec.Slices = Slices;
        spec.Size = 512;
        spec.SliceSpacing = 1.0;
        spec.PixelSpacing = "0.5\\0.5";
        return new benchsupport::SeriesWorld(spec);   // lives until the process ends
    }();
    return *w;
}

void OpenSourceVolume(benchmark::State& state)
{
    benchsupport::SeriesWorld& w = world();
    int32_t slot = 0;
    if (!w.load(slot)) {
        state.SkipWithError("the series was not loaded whole");
        return;
    }
    Tmprf engine;
    double buildSeconds = 1e9;
    double readSeconds = 1e9;
    double heldRatio = 0;
    double growthRatio = 0;
    int32_t missing = 0;
    for (auto _ : state) {
        state.PauseTiming();
        readSeconds = std::min(readSeconds, w.readAll());
        const double before = benchsupport::AllocatedBytes();
        const auto start = std::chrono::steady_clock::now();
        state.ResumeTiming();
        std::unique_ptr<MprSourceVolume> volume = engine.OpenSourceVolume(slot);
        state.PauseTiming();
        buildSeconds =
            std::min(buildSeconds, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        growthRatio = (benchsupport::AllocatedBytes() - before) / w.PixelBytes();
        heldRatio = (w.objectBytes(slot) + double(volume->AllocatedBytes())) / w.PixelBytes();
        missing = volume->MissingCount();
        volume.reset();
        state.ResumeTiming();
    }
    if (missing != 0)
        state.SkipWithError("images of the series were not in memory");
    state.counters["held_ratio"] = heldRatio;
    state.counters["growth_ratio"] = growthRatio;
    state.counters["time_ratio"] = buildSeconds / readSeconds;
    state.counters["build_ms"] = buildSeconds * 1000;
    state.counters["read_ms"] = readSeconds * 1000;
    w.form->ReleaseSeries(slot);
}

void ReadSameBytes(benchmark::State& state)
{
    benchsupport::SeriesWorld& w = world();
    for (auto _ : state)
        benchmark::DoNotOptimize(w.readAll());
}

} // namespace

BENCHMARK(OpenSourceVolume)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadSameBytes)->Iterations(3)->Unit(benchmark::kMillisecond);
