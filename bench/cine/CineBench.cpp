// Speed of cine playback: a series of 512 x 512 CT slices (the phantom, a
// marker at another place on each slice) played in a 2 x 2 viewer of four
// 540 x 540 tiles with the overlays on (the text overlay of the shipped CT
// layout, the rulers, the corner icons). One iteration is one cine step on
// the GUI thread, as the playback thread hands it over: the position moves,
// then every tile is painted. There is no pacing wait.
//
//   CineSteps          the display bitmaps are built (a second pass over the
//                      series); the goal is at least 60 steps per second
//   CineFirstPass      each step shows images freshly read into the store,
//                      without display bitmaps
//
// Steps per second are the "steps" rate counter.

#include "BenchSupport.h"
#include "CinePlayback.h"
#include "TElScrollBar.h"
#include "TFORM_MAIN.h"
#include "ViewerBenchSupport.h"
#include "ViewerControllerCalls.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t Slot = 0;
constexpr int32_t SliceCount = 40;
constexpr int32_t TileSize = 540;
constexpr int32_t TwoByTwoTiles = 5;

std::filesystem::path workFolder()
{
    return benchsupport::WorkFolder("devodir-cinebench");
}

// Slice i of the series, with a bright marker whose place moves with i.
std::string writeSlice(int32_t i)
{
    const std::string path = (workFolder() / ("slice" + std::to_string(i) + ".dcm")).string();
    benchsupport::WritePhantomSlice(path, "2.25.300" + std::to_string(i), "2.25.301", "2.25.302", i);
    DcmFileFormat file;
    if (file.loadFile(path.c_str()).bad())
        return path;
    DcmDataset& ds = *file.getDataset();
    const Uint16* pixels = nullptr;
    unsigned long count = 0;
    if (ds.findAndGetUint16Array(DCM_PixelData, pixels, &count).bad() || count != 512u * 512u)
        return path;
    std::vector<Uint16> marked(pixels, pixels + count);
    const int32_t left = 100 + (i * 7) % 300;
    for (int32_t y = 120; y < 140; ++y)
        for (int32_t x = left; x < left + 20; ++x)
            marked[static_cast<size_t>(y) * 512 + static_cast<size_t>(x)] = 3000;
    ds.putAndInsertUint16Array(DCM_PixelData, marked.data(), count);
    file.saveFile(path.c_str(), EXS_LittleEndianExplicit);
    return path;
}

struct CineWorld
{
    CineWorld()
    {
        benchsupport::StartViewerBenchProcess("bench_cine", workFolder());
        form = benchsupport::MakeBenchControllerForm(store);
        for (int32_t i = 1; i <= SliceCount; ++i)
            paths.push_back(writeSlice(i));
        frame = std::make_unique<QWidget>();
        frame->resize(2 * TileSize + 40, 2 * TileSize + 20);
        frame->show();
        viewer = new TFORM_MAIN(frame.get(), NewViewerContext(), 0, 0, 2 * TileSize + 20, 2 * TileSize, 1, 0);
        viewer->Show();
        viewer->OrientationLabelsOn = true;
        viewer->ScaleOn = true;
        viewer->OverlayTextOn = true;
        viewer->SwitchButtonsOn = true;
    }

    // Every slice read into the store, without display bitmaps; the viewer
    // at the top of the series with the shipped overlay on each image.
    bool readSeries()
    {
        viewer->StopCine();
        if (store.IsSeriesLoaded(Slot))
            store.UnloadSeries(Slot);
        store.AllocSeries(Slot, SliceCount);
        store.GetSerieBilder(Slot)->ImageCount = SliceCount;
        for (int32_t i = 1; i <= SliceCount; ++i) {
            if (form->Loader->BildInSpeicher(paths[static_cast<size_t>(i) - 1], false, Slot, i, false) != 0)
                return false;
            DataChange* change = store.HasDataChange(Slot, i);
            change->RowSpacing = 0.7f;
            change->ColumnSpacing = 0.7f;
        }
        if (!composeShippedOverlay())
            return false;
        viewer->SeriesSlot = Slot;
        viewer->TileLayoutCode = TwoByTwoTiles;
        viewer->LayoutTiles(TwoByTwoTiles);
        viewer->UpdateScrollRange();
        viewer->ScrollBar1->SetPosition(0);
        viewer->FreePaintDC();
        return true;
    }

    bool composeShippedOverlay()
    {
        std::error_code ec;
        const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        const std::filesystem::path ini =
            exe.parent_path().parent_path().parent_path() / "data" / "program" / "IODOverlay.ini";
        if (!std::filesystem::exists(ini) || form->ReadOverlayLayouts(ini.string()) != 0)
            return false;
        for (int32_t i = 1; i <= SliceCount; ++i)
            form->AddOverlayInfoToStruct(Slot, i, false);
        return true;
    }

    TDataMan store;
    std::unique_ptr<TNEWDATAFORM> form;
    std::vector<std::string> paths;
    std::unique_ptr<QWidget> frame;
    TFORM_MAIN* viewer = nullptr;   // owned by the frame
};

CineWorld& world()
{
    static CineWorld* w = new CineWorld();   // lives until the process ends
    return *w;
}

// One step as the playback thread hands it over; false when it failed.
bool step(CineWorld& w, CineStepState& state)
{
    w.viewer->CineRunning = true;
    return w.viewer->CineStep(state);
}

void CineSteps(benchmark::State& state)
{
    CineWorld& w = world();
    if (!w.readSeries()) {
        state.SkipWithError("the series cannot be read");
        return;
    }
    CineStepState cine = w.viewer->MakeCineState(nullptr, false);
    // One pass builds the display bitmaps.
    for (int32_t i = 0; i < SliceCount; ++i)
        step(w, cine);
    for (auto _ : state) {
        if (!step(w, cine))
            state.SkipWithError("cine step failed");
    }
    w.viewer->CineRunning = false;
    state.counters["steps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void CineFirstPass(benchmark::State& state)
{
    CineWorld& w = world();
    CineStepState cine;
    int32_t left = 0;
    for (auto _ : state) {
        if (left == 0) {
            state.PauseTiming();
            const bool read = w.readSeries();
            cine = w.viewer->MakeCineState(nullptr, false);
            left = (SliceCount - 4) / 2;
            state.ResumeTiming();
            if (!read) {
                state.SkipWithError("the series cannot be read");
                break;
            }
        }
        --left;
        if (!step(w, cine))
            state.SkipWithError("cine step failed");
    }
    w.viewer->CineRunning = false;
    state.counters["steps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(CineSteps)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CineFirstPass)->Unit(benchmark::kMillisecond)->UseRealTime();
