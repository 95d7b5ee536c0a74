// Speed of the tile paint: a 512 x 512 CT image (16-bit, read from a file
// into the image store) shown in a 540 x 540 tile.
//
//   WindowChangeAndRepaint  a new window centre each time, then the repaint
//                           (re-render of the frame bitmap from the kept
//                           decoded image, resampling, paint); the goal is
//                           under 0.5 ms
//   FirstPaint              the image is in memory without a display bitmap:
//                           render, resample and paint
//   UncachedRepaint         the paint alone: the bitmap stays, the cache is
//                           emptied before each paint
//   CachedRepaint           the same frame again (paint-cache hit)
//   NonSquareRepaint        UncachedRepaint of the image with rows 0.5 mm
//                           and columns 0.8 mm apart: each paint makes the
//                           copy with square pixels (512 rows into 320)
//   OverlaidRepaint         UncachedRepaint with every overlay switch on and
//                           the overlays there: the corner icons (a marked,
//                           lossy image in a synchronised series), the unit
//                           ruler, the text overlay of the shipped CT layout
//                           three distance measurements on the frame with
//                           their legend, a line, an ellipse and a two-line
//                           text annotation, and the scout lines of a crossing
//                           series of 20 coronal slices whose slice 10 is the
//                           active image; the goal is at most 1.5 times
//                           UncachedRepaint of the same run, whose overlay
//                           switches are all off
//
// Settings used: smoothing filter 17 (bilinear) for SmoothSmallGood and
// SmoothSmallFast, 24BitSmooth 1, 24BitOriginalImage 0, UseScrollCache 1,
// FixAsymPixelSpacing 1, ClipBox 1, 100PercentPixelMapping 1. The first
// argument is SubPixelGlaettung (0 the plain path, 1 the sub-pixel path), the
// second the smoothing filter code of all four smoothing settings (17
// "Bilinear", the shipped default; 0 "Keine", to show the rest of the path).

#include "BenchSupport.h"
#include "ControllerGlobals.h"
#include "ImageStoreState.h"
#include "ImagingEntries.h"
#include "QVAnnotationPointList.h"
#include "ServerGlobals.h"
#include "SettingsGlobals.h"
#include "TApplication.h"
#include "TDataMan.h"
#include "TFORM_MAIN.h"
#include "TNEWDATAFORM.h"
#include "ViewerBenchSupport.h"
#include "ViewerControllerCalls.h"
#include "WinGuiThread.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctk.h>
#include <dcmtk/oflog/oflog.h>

#include <benchmark/benchmark.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t Slot = 0;
constexpr int32_t TileSize = 540;
// The series whose scout lines the overlaid repaint draws.
constexpr int32_t CrossingSlot = 2;

std::filesystem::path workFolder()
{
    return benchsupport::WorkFolder("devodir-paintbench");
}

std::string writeFrame()
{
    return benchsupport::WritePhantomSlice((workFolder() / "ct512.dcm").string(), "2.25.100", "2.25.101", "2.25.102");
}

// The program's pieces the paint needs, made once per process.
struct PaintWorld
{
    PaintWorld()
    {
        benchsupport::StartViewerBenchProcess("bench_paint", workFolder());
        form = benchsupport::MakeBenchControllerForm(store);
        path = writeFrame();
        viewer = std::make_unique<TFORM_MAIN>(nullptr, NewViewerContext(), 0, 0, TileSize, TileSize, 1, 0);
        viewer->SeriesSlot = Slot;
        viewer->OrientationLabelsOn = false;
        viewer->ScaleOn = false;
        viewer->OverlayTextOn = false;
        viewer->HistogramOn = false;
        viewer->SwitchButtonsOn = false;
        tile = QImage(TileSize, TileSize, QImage::Format_RGB32);
    }

    // The image read into the store, without a display bitmap.
    bool readImage()
    {
        if (store.IsSeriesLoaded(Slot))
            store.UnloadSeries(Slot);
        store.AllocSeries(Slot, 1);
        store.GetSerieBilder(Slot)->ImageCount = 1;
        return form->Loader->BildInSpeicher(path, false, Slot, 1, false) == 0;
    }

    bool paint()
    {
        DeviceContext dc(&tile);
        viewer->ShowLeadREP(&dc, 1, 0);
        return viewer->LastPaintOutcome == TFORM_MAIN::PaintOutcome::Painted ||
               viewer->LastPaintOutcome == TFORM_MAIN::PaintOutcome::CacheHit;
    }

    // The image as an axial slice at z = 0 and, in slot 2, 20 coronal slices
    // of its study crossing it (y = 60 ... 345 mm), slice 10 active: the
    // tile shows their scout lines.
    void crossingSeries()
    {
        const auto plane = [](DataChange& c, float y, float z, bool coronal, int32_t instance) {
            const float position[3] = {0.0f, y, z};
            const float row[3] = {1.0f, 0.0f, 0.0f};
            const float column[3] = {0.0f, coronal ? 0.0f : 1.0f, coronal ? -1.0f : 0.0f};
            std::copy(position, position + 3, c.ImagePosition);
            std::copy(row, row + 3, c.RowCosines);
            std::copy(column, column + 3, c.ColumnCosines);
            c.RowSpacing = c.ColumnSpacing = c.PixelSpacing = 0.7f;
            c.ScanRows = c.ScanColumns = 512;
            c.ScanImageNumber = instance;
            c.StudyInstanceUID = "2.25.101";
            c.FrameOfReferenceUID = "2.25.103";
        };
        plane(*store.GetDataChange(Slot, 1), 0.0f, 0.0f, false, 1);
        store.GetSerieBilder(Slot)->ShowScoutLines = true;
        if (!store.IsSeriesLoaded(CrossingSlot)) {
            store.AllocSeries(CrossingSlot, 20);
            store.GetSerieBilder(CrossingSlot)->ImageCount = 20;
            for (int32_t i = 1; i <= 20; ++i)
                plane(*store.GetDataChange(CrossingSlot, i), 45.0f + 15.0f * i, 100.0f, true, i);
        }
        LastActiveSeries = CrossingSlot;
        LastActiveImage = 10;
    }

    // Every overlay switch of the viewer on or off.
    void overlaySwitches(bool on)
    {
        viewer->OrientationLabelsOn = on;
        viewer->ScaleOn = on;
        viewer->OverlayTextOn = on;
        viewer->SwitchButtonsOn = on;
    }

    // The shipped overlay layouts (data/program of the source tree the
    // program was built from) composed into the image's screen copy.
    bool composeShippedOverlay()
    {
        std::error_code ec;
        const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        const std::filesystem::path ini =
            exe.parent_path().parent_path().parent_path() / "data" / "program" / "IODOverlay.ini";
        if (!std::filesystem::exists(ini) || form->ReadOverlayLayouts(ini.string()) != 0)
            return false;
        form->AddOverlayInfoToStruct(Slot, 1, false);
        const DataChange* change = store.HasDataChange(Slot, 1);
        return change != nullptr && change->ScreenOverlay != nullptr && change->ScreenOverlay->Cols > 0;
    }

    TDataMan store;
    std::unique_ptr<TNEWDATAFORM> form;
    std::unique_ptr<TFORM_MAIN> viewer;
    std::string path;
    QImage tile;
};

PaintWorld& world()
{
    static PaintWorld* w = new PaintWorld();   // lives until the process ends
    return *w;
}

void WindowChangeAndRepaint(benchmark::State& state)
{
    PaintWorld& w = world();
    benchsupport::UseViewerBenchSettings(state);
    if (!w.readImage() || !w.paint()) {
        state.SkipWithError("the image cannot be read or painted");
        return;
    }
    int32_t step = 0;
    for (auto _ : state) {
        w.form->SetImageWindowValues(Slot, 1, 400, 40 + (step++ % 200));
        if (!w.paint())
            state.SkipWithError("paint failed");
    }
}

void FirstPaint(benchmark::State& state)
{
    PaintWorld& w = world();
    benchsupport::UseViewerBenchSettings(state);
    for (auto _ : state) {
        state.PauseTiming();
        w.viewer->FreePaintDC();
        const bool read = w.readImage();
        state.ResumeTiming();
        if (!read || !w.paint())
            state.SkipWithError("the image cannot be read or painted");
    }
}

// The paint alone: the frame bitmap stays, the cache is emptied.
// The paint alone, the cache emptied before each.
void RepaintUncached(benchmark::State& state, PaintWorld& w)
{
    for (auto _ : state) {
        w.viewer->FreePaintDC();
        if (!w.paint())
            state.SkipWithError("paint failed");
    }
}

void UncachedRepaint(benchmark::State& state)
{
    PaintWorld& w = world();
    benchsupport::UseViewerBenchSettings(state);
    if (!w.readImage() || !w.paint()) {
        state.SkipWithError("the image cannot be read or painted");
        return;
    }
    RepaintUncached(state, w);
}

void NonSquareRepaint(benchmark::State& state)
{
    PaintWorld& w = world();
    benchsupport::UseViewerBenchSettings(state);
    if (!w.readImage() || !w.paint()) {
        state.SkipWithError("the image cannot be read or painted");
        return;
    }
    DataChange* change = w.store.HasDataChange(Slot, 1);
    const float rows = change->RowSpacing;
    const float columns = change->ColumnSpacing;
    change->RowSpacing = 0.5f;
    change->ColumnSpacing = 0.8f;
    RepaintUncached(state, w);
    change->RowSpacing = rows;
    change->ColumnSpacing = columns;
}

void CachedRepaint(benchmark::State& state)
{
    PaintWorld& w = world();
    benchsupport::UseViewerBenchSettings(state);
    if (!w.readImage() || !w.paint()) {
        state.SkipWithError("the image cannot be read or painted");
        return;
    }
    for (auto _ : state) {
        if (!w.paint() || w.viewer->LastPaintOutcome != TFORM_MAIN::PaintOutcome::CacheHit)
            state.SkipWithError("no cache hit");
    }
}

// The uncached repaint with every overlay switch on and the overlays there.
void OverlaidRepaint(benchmark::State& state)
{
    PaintWorld& w = world();
    benchsupport::UseViewerBenchSettings(state);
    if (!w.readImage() || !w.paint()) {
        state.SkipWithError("the image cannot be read or painted");
        return;
    }
    DataChange* change = w.store.HasDataChange(Slot, 1);
    SerieBilder* record = w.store.HasSerieBilder(Slot);
    change->Marked = true;
    change->LossyCompressed = true;
    // The spacings the viewer's geometry step reads from the file; the ruler
    // needs them.
    change->RowSpacing = 0.7f;
    change->ColumnSpacing = 0.7f;
    record->SyncScroll = true;
    record->ShareChanges = true;
    record->ShowAllScoutLines = true;
    record->ShowAnnotationLegend = true;
    if (!w.composeShippedOverlay()) {
        state.SkipWithError("the shipped CT overlay layout cannot be read");
        return;
    }
    // Each run of the benchmark starts from the same annotations.
    auto& annotations = w.store.GetFrameData(Slot, 1, 0)->Annotations;
    annotations.clear();
    for (int32_t i = 0; i < 3; ++i) {
        auto distance = std::make_unique<QVAnnotationFloat>(AnnotationDistance);
        distance->AddPoint(std::make_unique<QVAnnotationPoint>(100 + 40 * i, 100));
        distance->AddPoint(std::make_unique<QVAnnotationPoint>(300, 200 + 40 * i));
        QVAnnotationPoint::SetImagePosition(distance->GetPoint(0), 100 + 40 * i, 100);
        QVAnnotationPoint::SetImagePosition(distance->GetPoint(1), 300, 200 + 40 * i);
        distance->SetValue0(12.5f * static_cast<float>(i + 1));
        annotations.push_back(std::move(distance));
    }
    // A line, an ellipse and a two-line text, each with its shadow copies.
    auto shape = [&](int32_t type, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        auto annotation = std::make_unique<QVAnnotationText>(type);
        annotation->AddPoint(std::make_unique<QVAnnotationPoint>(x0, y0));
        annotation->AddPoint(std::make_unique<QVAnnotationPoint>(x1, y1));
        QVAnnotationPoint::SetImagePosition(annotation->GetPoint(0), x0, y0);
        QVAnnotationPoint::SetImagePosition(annotation->GetPoint(1), x1, y1);
        QVAnnotationText* raw = annotation.get();
        annotations.push_back(std::move(annotation));
        return raw;
    };
    shape(AnnotationLine, 60, 400, 220, 460);
    shape(AnnotationEllipse, 320, 300, 440, 380);
    shape(AnnotationText, 60, 60, 60, 60)->SetText("Zwei\nZeilen");
    w.crossingSeries();
    w.overlaySwitches(true);
    w.viewer->FreePaintDC();
    if (!w.paint() || !change->ScoutLinesDrawn) {
        state.SkipWithError("the scout lines were not drawn");
        return;
    }
    for (auto _ : state) {
        w.viewer->FreePaintDC();
        if (!w.paint())
            state.SkipWithError("paint failed");
    }
    w.overlaySwitches(false);
    record->ShowScoutLines = false;
}

} // namespace

#define PAINT_SETTINGS ArgNames({"SubPixelGlaettung", "Filter"})->Args({0, 17})->Args({1, 17})->Args({0, 0})
BENCHMARK(WindowChangeAndRepaint)->PAINT_SETTINGS->Unit(benchmark::kMicrosecond);
BENCHMARK(FirstPaint)->PAINT_SETTINGS->Unit(benchmark::kMicrosecond);
BENCHMARK(UncachedRepaint)->PAINT_SETTINGS->Unit(benchmark::kMicrosecond);
BENCHMARK(NonSquareRepaint)->PAINT_SETTINGS->Unit(benchmark::kMicrosecond);
BENCHMARK(OverlaidRepaint)->PAINT_SETTINGS->Unit(benchmark::kMicrosecond);
BENCHMARK(CachedRepaint)->ArgNames({"SubPixelGlaettung", "Filter"})->Args({0, 17})->Unit(benchmark::kMicrosecond);
