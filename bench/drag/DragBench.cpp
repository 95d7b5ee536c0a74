// Speed of the window drag: one move of a held window tool through the
// viewer's mouse-move handler, on 512 x 512 CT images (16-bit, read from
// files into the image store) in shown viewer windows. The pointer
// alternates between two points, so every move sets a new window centre
// and width, writes it and repaints from the kept decoded values.
//
//   WindowDragMove1x1         one 540 x 540 tile; the goal is under 0.5 ms
//                             per move
//   WindowDragMove2x2Series   a 2 x 2 viewer with the whole-series flag: every
//                             move windows the four images and repaints the
//                             four tiles; per_tile is the time of one tile
//
// Settings used: smoothing filter 17 (bilinear) for SmoothSmallGood and
// SmoothSmallFast, 24BitSmooth 1, 24BitOriginalImage 0, UseScrollCache 1,
// FixAsymPixelSpacing 1, ClipBox 1, 100PercentPixelMapping 1, mouse move
// threshold 4 x 4, CWMove keys 7/8/5/6, SyncCW 0. The first argument is
// SubPixelGlaettung (0 the plain path, 1 the sub-pixel path), the second the
// smoothing filter code of all four smoothing settings (17 "Bilinear", the
// shipped default; 0 "Keine").

#include "BenchSupport.h"
#include "ControllerGlobals.h"
#include "ImagingEntries.h"
#include "MonitorWindows.h"
#include "MouseToolState.h"
#include "ServerGlobals.h"
#include "SettingsGlobals.h"
#include "TApplication.h"
#include "TDataMan.h"
#include "TFORM_MAIN.h"
#include "TFORM_MAIN_Repaint.h"
#include "TImage.h"
#include "TNEWDATAFORM.h"
#include "ViewerBenchSupport.h"
#include "ViewerControllerCalls.h"
#include "WinGuiThread.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctk.h>
#include <dcmtk/oflog/oflog.h>

#include <benchmark/benchmark.h>

#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t TileSize = 540;

std::filesystem::path workFolder()
{
    return benchsupport::WorkFolder("devodir-dragbench");
}

// Slice n of a CT-like series of 512 x 512 phantom frames.
std::string writeSlice(int32_t n)
{
    return benchsupport::WritePhantomSlice((workFolder() / ("ct512-" + std::to_string(n) + ".dcm")).string(),
                                           "2.25.200." + std::to_string(n), "2.25.201", "2.25.202", n);
}

// The program's pieces a drag needs, made once per process.
struct DragWorld
{
    DragWorld()
    {
        form = benchsupport::StartGestureBench("bench_drag", workFolder(), store);
        MouseMoveMinDistanceX = 4;
        MouseMoveMinDistanceY = 4;
        CWMoveRight = 7;
        CWMoveLeft = 8;
        CWMoveDown = 5;
        CWMoveUp = 6;
        SyncCW = false;
        for (int32_t n = 1; n <= 4; ++n)
            paths.push_back(writeSlice(n));
        frame = std::make_unique<QWidget>();
        frame->resize(1200, 1200);
        frame->show();
        CurrentMouseTool = MouseTool::Window;
        MouseBindings.SetDefaults();
    }

    // A shown viewer with `count` images of slot 0 in the tile layout `code`
    // (1: one tile, 5: 2 x 2), the whole-series flag as given.
    bool showSeries(int32_t code, int32_t count, bool wholeSeries)
    {
        release();
        store.AllocSeries(0, count);
        store.GetSerieBilder(0)->ImageCount = count;
        for (int32_t n = 1; n <= count; ++n)
            if (form->Loader->BildInSpeicher(paths[size_t(n - 1)], false, 0, n, false) != 0)
                return false;
        store.GetSerieBilder(0)->ShareChanges = wholeSeries;
        const int32_t side = code == 1 ? TileSize + 40 : 2 * TileSize + 40;
        viewer =
            new TFORM_MAIN(frame.get(), NewViewerContext(), 0, 0, side, side, 1, 0); // owned by the frame
        viewer->OrientationLabelsOn = false;
        viewer->ScaleOn = false;
        viewer->OverlayTextOn = false;
        viewer->HistogramOn = false;
        viewer->SwitchButtonsOn = false;
        viewer->TileLayoutCode = code;
        viewer->Show();
        viewer->SeriesSlot = 0;
        viewer->UpdateScrollRange();
        for (int32_t n = 1; n <= (code == 1 ? 1 : 4); ++n)
            if (TImage* tile = viewer->FindTile(n))
                tile->setGeometry(tile->x(), tile->y(), TileSize, TileSize);
        viewer->ClearTileBitmaps();
        ViewportGrid[0][0] = viewer;
        viewer->RepaintTiles(0, true);
        for (int32_t n = 1; n <= count; ++n)
            form->SetImageWindowValues(0, n, 400, 40);
        return true;
    }

    // Press, the move that records the start and the move that starts the
    // drag.
    bool startDrag()
    {
        TImage* tile = viewer->PAN_TEMP_1;
        viewer->PAN_TEMP_1_MouseMove(tile, held, start.x(), start.y());
        viewer->PAN_TEMP_1_MouseMove(tile, held, start.x() + 10, start.y());
        viewer->PAN_TEMP_1_MouseMove(tile, held, start.x() + 20, start.y() + 5);
        return viewer->WindowDrag;
    }

    void move(int64_t step)
    {
        const QPoint at = step % 2 == 0 ? start + QPoint(60, 20) : start + QPoint(100, 50);
        viewer->PAN_TEMP_1_MouseMove(viewer->PAN_TEMP_1, held, at.x(), at.y());
    }

    void release()
    {
        if (viewer != nullptr) {
            if (QWidget* grabber = QWidget::mouseGrabber())
                grabber->releaseMouse();
            viewer->PAN_TEMP_1_MouseMove(viewer->PAN_TEMP_1, TShiftState(), start.x(), start.y());
            ViewportGrid[0][0] = nullptr;
            delete viewer;
            viewer = nullptr;
        }
        if (store.IsSeriesLoaded(0))
            store.UnloadSeries(0);
    }

    TDataMan store;
    std::unique_ptr<TNEWDATAFORM> form;
    std::unique_ptr<QWidget> frame;
    TFORM_MAIN* viewer = nullptr;
    std::vector<std::string> paths;
    const QPoint start{200, 200};
    const TShiftState held = TShiftState::FromQt(Qt::NoModifier, Qt::LeftButton);
};

DragWorld& world()
{
    static DragWorld* w = new DragWorld();   // lives until the process ends
    return *w;
}

void WindowDragMove1x1(benchmark::State& state)
{
    DragWorld& w = world();
    benchsupport::UseViewerBenchSettings(state);
    if (!w.showSeries(1, 1, false) || !w.startDrag()) {
        state.SkipWithError("the image cannot be read or the drag does not start");
        return;
    }
    int64_t step = 0;
    for (auto _ : state)
        w.move(step++);
    const int32_t centre = w.store.GetCWStruct(0, 1)->Centre;
    w.release();
    if (centre == 40)
        state.SkipWithError("the window did not change");
}

void WindowDragMove2x2Series(benchmark::State& state)
{
    DragWorld& w = world();
    benchsupport::UseViewerBenchSettings(state);
    if (!w.showSeries(5, 4, true) || !w.startDrag()) {
        state.SkipWithError("the images cannot be read or the drag does not start");
        return;
    }
    int64_t step = 0;
    for (auto _ : state)
        w.move(step++);
    const int32_t centre = w.store.GetCWStruct(0, 4)->Centre;
    w.release();
    if (centre == 40)
        state.SkipWithError("the series did not take the window");
    state.counters["per_tile"] =
        benchmark::Counter(4, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

#define DRAG_SETTINGS ArgNames({"SubPixelGlaettung", "Filter"})->Args({0, 17})->Args({1, 17})->Args({0, 0})
BENCHMARK(WindowDragMove1x1)->DRAG_SETTINGS->Unit(benchmark::kMicrosecond);
BENCHMARK(WindowDragMove2x2Series)->DRAG_SETTINGS->Unit(benchmark::kMicrosecond);
