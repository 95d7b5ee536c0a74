// Speed of the hover test: one move without a button over a 512 x 512 tile
// whose image holds 20 annotations (lines, rectangles, ellipses, arrows and
// distances), through the viewer's mouse-move handler. Each move draws every
// annotation into the scratch bitmap of the tile's size until one is hit.
//
//   HoverOverNothing    the pointer over none of them: all 20 are drawn and
//                       tested; the goal is under 4 ms per move
//   HoverOverTheLast    the pointer on the last one added: the same work and
//                       the switch to the select tool

#include "BenchSupport.h"
#include "ImageStoreRecords.h"
#include "MonitorWindows.h"
#include "MouseToolState.h"
#include "QVAnnotationPointList.h"
#include "SettingsGlobals.h"
#include "TDataMan.h"
#include "TFORM_MAIN.h"
#include "TFORM_MAIN_Repaint.h"
#include "TImage.h"
#include "TNEWDATAFORM.h"
#include "ViewerBenchSupport.h"
#include "ViewerControllerCalls.h"

#include <benchmark/benchmark.h>

#include <QWidget>

#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int32_t TileSize = 512;

std::filesystem::path workFolder()
{
    return benchsupport::WorkFolder("devodir-hoverbench");
}

struct HoverWorld
{
    HoverWorld()
    {
        form = benchsupport::StartGestureBench("bench_gestures", workFolder(), store);
        AutoChangeSelectTool = true;
        const std::string path = benchsupport::WritePhantomSlice((workFolder() / "ct512.dcm").string(), "2.25.300.1",
                                                                 "2.25.301", "2.25.302", 1);
        frame = std::make_unique<QWidget>();
        frame->resize(700, 700);
        frame->show();
        store.AllocSeries(0, 1);
        store.GetSerieBilder(0)->ImageCount = 1;
        loaded = form->Loader->BildInSpeicher(path, false, 0, 1, false) == 0;
        viewer = new TFORM_MAIN(frame.get(), NewViewerContext(), 0, 0, TileSize + 40, TileSize + 40, 1,
                                0); // owned by the frame
        viewer->OrientationLabelsOn = false;
        viewer->ScaleOn = false;
        viewer->OverlayTextOn = false;
        viewer->SwitchButtonsOn = false;
        viewer->TileLayoutCode = 1;
        viewer->Show();
        viewer->SeriesSlot = 0;
        viewer->CurrentImage = 1;
        viewer->UpdateScrollRange();
        viewer->PAN_TEMP_1->setGeometry(0, 0, TileSize, TileSize);
        viewer->ClearTileBitmaps();
        ViewportGrid[0][0] = viewer;
        viewer->RepaintTiles(0, true);
        // Twenty short annotations in a grid of image pixels, none under (500, 500).
        const int32_t types[] = {AnnotationLine, AnnotationRectangle, AnnotationEllipse, AnnotationArrow,
                                 AnnotationDistance};
        for (int32_t i = 0; i < 20; ++i) {
            const int32_t type = types[i % 5];
            std::unique_ptr<QVAnnotationPointList> a;
            if (type == AnnotationDistance)
                a = std::make_unique<QVAnnotationFloat>(type);
            else
                a = std::make_unique<QVAnnotationPointList>(type);
            const int32_t x = 20 + (i % 5) * 90;
            const int32_t y = 20 + (i / 5) * 100;
            for (const auto& [px, py] : {std::pair{x, y}, std::pair{x + 60, y + 50}}) {
                QVAnnotationPoint* point = a->AddPoint(std::make_unique<QVAnnotationPoint>(-1, -1));
                QVAnnotationPoint::SetImagePosition(point, px, py);
            }
            store.GetFrameData(0, 1, 0)->Annotations.push_back(std::move(a));
        }
        lastLine = QPoint(20 + 4 * 90, 20 + 3 * 100);
    }

    void hover(QPoint at) { viewer->PAN_TEMP_1_MouseMove(viewer->PAN_TEMP_1, TShiftState(), at.x(), at.y()); }

    TDataMan store;
    std::unique_ptr<TNEWDATAFORM> form;
    std::unique_ptr<QWidget> frame;
    TFORM_MAIN* viewer = nullptr;
    bool loaded = false;
    QPoint lastLine;
};

HoverWorld& world()
{
    static HoverWorld* w = new HoverWorld();   // lives until the process ends
    return *w;
}

void HoverOverNothing(benchmark::State& state)
{
    HoverWorld& w = world();
    if (!w.loaded) {
        state.SkipWithError("the image cannot be read");
        return;
    }
    CurrentMouseTool = MouseTool::Line;
    for (auto _ : state)
        w.hover(QPoint(500, 500));
    if (CurrentMouseTool != MouseTool::Line)
        state.SkipWithError("the hover switched the tool over nothing");
}

void HoverOverTheLast(benchmark::State& state)
{
    HoverWorld& w = world();
    if (!w.loaded) {
        state.SkipWithError("the image cannot be read");
        return;
    }
    CurrentMouseTool = MouseTool::Line;
    int32_t handle = -1;
    // The image pixel of the last annotation's first point, on the tile.
    const BQVAnnotation* last = w.store.GetFrameData(0, 1, 0)->Annotations.back().get();
    QPoint at;
    for (int32_t y = 0; y < TileSize && at.isNull(); y += 2)
        for (int32_t x = 0; x < TileSize && at.isNull(); x += 2)
            if (w.viewer->FindAnnotationAt(0, 1, handle, x, y) == last)
                at = QPoint(x, y);
    if (at.isNull()) {
        state.SkipWithError("the last annotation is nowhere on the tile");
        return;
    }
    for (auto _ : state)
        w.hover(at);
    if (CurrentMouseTool != MouseTool::SelectAnnotation)
        state.SkipWithError("the hover did not switch to the select tool");
    w.viewer->RestoreSavedTool();
}

} // namespace

BENCHMARK(HoverOverNothing)->Unit(benchmark::kMillisecond);
BENCHMARK(HoverOverTheLast)->Unit(benchmark::kMillisecond);
