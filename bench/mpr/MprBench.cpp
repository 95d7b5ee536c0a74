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
//   ReconstructPlane/rows, /columns, /oblique
//                     one full pass of one reconstructed image with its
//                     dataset and hand-over to the store: the middle row
//                     (512 x 598), the middle column, and the oblique image
//                     on the line of a control at (256, 256), angle 135
//                     (724 x 598). Goal: at most 5 ms per plane on one core.
//                     Counter trilinear_ratio = pass time / time of the plain
//                     trilinear resampling of the same plane in the same run
//                     (goal at most 0.5).
//   TrilinearPlane/rows, /columns, /oblique
//                     that resampling alone: per output pixel the eight
//                     voxels around its position, float weights, a 16-bit
//                     result, nothing reused between pixels.
//   ReconstructPlane/rows_varying_rescale
//                     the middle row while the slices' rescale differs
//                     (intercepts -1024 and -1000 in turn, slopes 1 and 2):
//                     every line goes into modality values and back.
//   ObliqueGeometry   the geometry-only passes of a 21-image oblique series.
//   RepaintAfterPass  the display bitmap of the middle source image built
//                     again right after a full pass, and with no pass before
//                     it. Counter after_pass_ratio = the first / the second
//                     (about 1: the pass reads its sources under reading
//                     locks, which leave the imaging library's decoded image
//                     of the source valid). after_write_lock_ms: the same
//                     build after one writing lock of the source's block, as
//                     passes took them before the reading locks.

#include "series/SeriesWorld.h"

#include "MprSourceVolume.h"
#include "Tmprf.h"

#include "QVAnnotationPointList.h"
#include "SettingsGlobals.h"
#include "TDataMan.h"
#include "TFORM_MAIN.h"
#include "ViewerControllerCalls.h"

#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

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

bool loadSource(benchmark::State& state, benchsupport::SeriesWorld& w, int32_t& slot)
{
    if (w.load(slot))
        return true;
    state.SkipWithError("the series was not loaded whole");
    return false;
}

void OpenSourceVolume(benchmark::State& state)
{
    benchsupport::SeriesWorld& w = world();
    int32_t slot = 0;
    if (!loadSource(state, w, slot))
        return;
    Tmprf engine(w.form->Context);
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

constexpr int32_t PlaneSlot = 2;

// The reconstructed series of `kind` over the loaded source: one image at
// the middle line, or `images` oblique ones around the control's line.
struct Plane
{
    int32_t Kind = 10;
    int32_t Width = 0;
    int32_t Rows = 0;
    float X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;   // the line (oblique)
};

Plane preparePlane(benchsupport::SeriesWorld& w, int32_t source, int32_t kind, int32_t images = 1)
{
    w.store.UnloadSeries(PlaneSlot);
    w.store.AllocSeries(PlaneSlot, images);
    SerieBilder* record = w.store.GetSerieBilder(PlaneSlot);
    record->ImageCount = images;
    record->SeriesKind = kind;
    record->SourceSeries = source;
    record->IsReconstructed = true;
    for (int32_t k = 1; k <= images; ++k)
        w.store.GetDataChange(PlaneSlot, k)->ReconstructionValue = 256;
    SerieBilder* sourceRecord = w.store.GetSerieBilder(source);
    sourceRecord->SeriesAnnotations.clear();
    Plane plane;
    plane.Kind = kind;
    plane.Rows = 598;
    plane.Width = kind == 10 || kind == 11 ? 512 : 0;
    if (kind == 12) {
        // Where the MPR button puts the control on a square image.
        auto control = std::make_unique<QVMPRAnno>(18, 512, 512);
        control->GetCenter()->imageX = 25600;
        control->GetCenter()->imageY = 25600;
        control->SetValue0(135.0f);
        const auto a = control->GetCutLinePoint(0, 0.0f);
        const auto b = control->GetCutLinePoint(1, 0.0f);
        plane.X1 = float(a->imageX / 100);
        plane.Y1 = float(a->imageY / 100);
        plane.X2 = float(b->imageX / 100);
        plane.Y2 = float(b->imageY / 100);
        plane.Width = int32_t(std::ceil(std::hypot(plane.X2 - plane.X1, plane.Y2 - plane.Y1)));
        plane.Width += plane.Width % 2;
        sourceRecord->SeriesAnnotations.push_back(std::move(control));
    }
    return plane;
}

void runPass(Tmprf& engine, int32_t kind, int32_t image, bool geometryOnly)
{
    if (kind == 10)
        engine.ReconstructFromRows(PlaneSlot, image, geometryOnly);
    else if (kind == 11)
        engine.ReconstructFromColumns(PlaneSlot, image, geometryOnly);
    else
        engine.ReconstructOblique(PlaneSlot, image, geometryOnly);
}

// The plain resampling: pixel (q, j) at source column/row along the plane's
// line and slice 1 + j x (n - 1) / rows, eight voxels, float weights.
uint64_t trilinearPlane(const MprSourceVolume& volume, const Plane& plane, std::vector<uint16_t>& out)
{
    out.assign(size_t(plane.Width) * size_t(plane.Rows), 0);
    const int32_t n = volume.Count;
    const int32_t columns = volume.Columns;
    const int32_t rows = volume.Rows;
    auto voxel = [&](int32_t k, int32_t row, int32_t column) -> float {
        if (k < 1 || k > n || row < 0 || row >= rows || column < 0 || column >= columns)
            return 0.0f;
        const MprSourceImage* image = volume.Image(k);
        if (!image->InMemory)
            return 0.0f;
        uint16_t v;
        std::memcpy(&v, image->Pixels + (size_t(row) * size_t(columns) + size_t(column)) * 2, 2);
        return float(v);
    };
    uint64_t sum = 0;
    for (int32_t j = 0; j < plane.Rows; ++j) {
        const float z = 1.0f + float(j) * float(n - 1) / float(plane.Rows);
        const int32_t k0 = int32_t(std::floor(z));
        const float tz = z - float(k0);
        for (int32_t q = 0; q < plane.Width; ++q) {
            float x = 0, y = 0;
            if (plane.Kind == 10) {
                x = float(q), y = 256.0f;
            } else if (plane.Kind == 11) {
                x = 256.0f, y = float(q);
            } else {
                const float t = float(q) / float(plane.Width);
                x = plane.X1 + t * (plane.X2 - plane.X1);
                y = plane.Y1 + t * (plane.Y2 - plane.Y1);
            }
            const int32_t c0 = int32_t(std::floor(x));
            const int32_t r0 = int32_t(std::floor(y));
            const float tx = x - float(c0);
            const float ty = y - float(r0);
            float v = 0.0f;
            for (int dk = 0; dk < 2; ++dk)
                for (int dr = 0; dr < 2; ++dr)
                    for (int dc = 0; dc < 2; ++dc) {
                        const float weight =
                            (dk ? tz : 1 - tz) * (dr ? ty : 1 - ty) * (dc ? tx : 1 - tx);
                        v += weight * voxel(k0 + dk, r0 + dr, c0 + dc);
                    }
            const uint16_t result = uint16_t(std::clamp(v, 0.0f, 65535.0f));
            out[size_t(j) * size_t(plane.Width) + size_t(q)] = result;
            sum += result;
        }
    }
    return sum;
}

double trilinearSeconds(Tmprf& engine, int32_t slot, const Plane& plane)
{
    std::vector<uint16_t> out;
    const std::unique_ptr<MprSourceVolume> volume = engine.OpenSourceVolume(slot);
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(trilinearPlane(*volume, plane, out));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Gives the slices of the source scales that differ from one to the next.
void varyRescale(benchsupport::SeriesWorld& w, int32_t source)
{
    SerieBilder* record = w.store.GetSerieBilder(source);
    for (int32_t k = 1; k <= record->ImageCount; ++k) {
        if (tagCW* cw = w.store.GetCWStruct(source, k)) {
            cw->RescaleSlope = k % 3 == 0 ? 2.0f : 1.0f;
            cw->RescaleIntercept = k % 2 == 0 ? -1000.0f : -1024.0f;
        }
    }
    record->RescaleCompared = false;
}

void ReconstructPlane(benchmark::State& state, int32_t kind, bool varyingRescale)
{
    benchsupport::SeriesWorld& w = world();
    int32_t slot = 0;
    if (!loadSource(state, w, slot))
        return;
    Tmprf engine(w.form->Context);
    const bool rescaleSetting = MPRCalcWithSlopeIntercept;
    if (varyingRescale) {
        MPRCalcWithSlopeIntercept = true;
        varyRescale(w, slot);
    }
    const Plane plane = preparePlane(w, slot, kind);
    runPass(engine, kind, 1, true);
    double passSeconds = 1e9;
    double trilinear = 1e9;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        runPass(engine, kind, 1, false);
        passSeconds =
            std::min(passSeconds, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        state.PauseTiming();
        trilinear = std::min(trilinear, trilinearSeconds(engine, slot, plane));
        state.ResumeTiming();
    }
    const DataChange* change = w.store.HasDataChange(PlaneSlot, 1);
    if (change == nullptr || change->Columns != plane.Width || change->Rows != plane.Rows)
        state.SkipWithError("the plane was not built at its size");
    state.counters["pass_ms"] = passSeconds * 1000;
    state.counters["trilinear_ms"] = trilinear * 1000;
    state.counters["trilinear_ratio"] = passSeconds / trilinear;
    if (varyingRescale && !w.store.GetSerieBilder(slot)->RescaleVarying)
        state.SkipWithError("the slices' rescale was not found to vary");
    MPRCalcWithSlopeIntercept = rescaleSetting;
    w.store.UnloadSeries(PlaneSlot);
    w.form->ReleaseSeries(slot);
}

void TrilinearPlane(benchmark::State& state, int32_t kind)
{
    benchsupport::SeriesWorld& w = world();
    int32_t slot = 0;
    if (!loadSource(state, w, slot))
        return;
    Tmprf engine(w.form->Context);
    const Plane plane = preparePlane(w, slot, kind);
    const std::unique_ptr<MprSourceVolume> volume = engine.OpenSourceVolume(slot);
    std::vector<uint16_t> out;
    for (auto _ : state)
        benchmark::DoNotOptimize(trilinearPlane(*volume, plane, out));
    w.store.UnloadSeries(PlaneSlot);
    w.form->ReleaseSeries(slot);
}

void ObliqueGeometry(benchmark::State& state)
{
    benchsupport::SeriesWorld& w = world();
    int32_t slot = 0;
    if (!loadSource(state, w, slot))
        return;
    Tmprf engine(w.form->Context);
    preparePlane(w, slot, 12, 21);
    for (auto _ : state)
        for (int32_t k = 1; k <= 21; ++k)
            engine.ReconstructOblique(PlaneSlot, k, true);
    w.store.UnloadSeries(PlaneSlot);
    w.form->ReleaseSeries(slot);
}

void RepaintAfterPass(benchmark::State& state)
{
    benchsupport::SeriesWorld& w = world();
    int32_t slot = 0;
    if (!loadSource(state, w, slot))
        return;
    Tmprf engine(w.form->Context);
    preparePlane(w, slot, 10);
    runPass(engine, 10, 1, true);
    auto frame = std::make_unique<QWidget>();
    auto* viewer =
        new TFORM_MAIN(frame.get(), NewViewerContext(), 0, 0, 552, 552, 1, 0); // owned by the frame
    const int32_t image = Slices / 2;
    const auto render = [&] {
        const auto start = std::chrono::steady_clock::now();
        viewer->LoadImageFinal(slot, image, 0, false);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    render();
    double plain = 1e9;
    double afterPass = 1e9;
    double afterWriteLock = 1e9;
    for (auto _ : state) {
        plain = std::min(plain, render());
        state.PauseTiming();
        runPass(engine, 10, 1, false);
        state.ResumeTiming();
        afterPass = std::min(afterPass, render());
        state.PauseTiming();
        HGLOBAL block = w.store.PeekHDO(slot, image);
        GlobalLock(block);
        GlobalUnlock(block);
        state.ResumeTiming();
        afterWriteLock = std::min(afterWriteLock, render());
    }
    state.counters["repaint_ms"] = plain * 1000;
    state.counters["after_pass_ms"] = afterPass * 1000;
    state.counters["after_pass_ratio"] = afterPass / plain;
    state.counters["after_write_lock_ms"] = afterWriteLock * 1000;
    frame.reset();
    w.store.UnloadSeries(PlaneSlot);
    w.form->ReleaseSeries(slot);
}

} // namespace

BENCHMARK_CAPTURE(ReconstructPlane, rows, 10, false)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReconstructPlane, columns, 11, false)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReconstructPlane, oblique, 12, false)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReconstructPlane, rows_varying_rescale, 10, true)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TrilinearPlane, rows, 10)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TrilinearPlane, columns, 11)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TrilinearPlane, oblique, 12)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(ObliqueGeometry)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(RepaintAfterPass)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenSourceVolume)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadSameBytes)->Iterations(3)->Unit(benchmark::kMillisecond);
