// Speed of one live-draw move of a measurement on a large image: a generated
// 2048 x 2500 slice (16-bit) read into the image store and shown fitted in a
// 1024-pixel tile.
//
//   AreaOutlineMove    an outline of 8 points spanning about half the image
//                      drawn at input positions: its pixels counted at image
//                      positions, then drawn; the goal is under 20 ms
//   DensityRegionMove  a density region of about a quarter of the image drawn
//                      at input positions: the library renders the frame
//                      into a scratch bitmap and measures, then the ellipse
//                      and its lines are drawn; the goal is under 20 ms

#include "ViewerBenchSupport.h"

#include "AnnotationRenderers.h"
#include "DeviceContext.h"
#include "QVAnnotationPointList.h"
#include "TFORM_MAIN.h"
#include "TImage.h"
#include "ViewerControllerCalls.h"

#include <benchmark/benchmark.h>

#include <QImage>

namespace {

constexpr int32_t Slot = 0;
constexpr int32_t TileSide = 1024;
constexpr uint16_t Columns = 2048;
constexpr uint16_t Rows = 2500;

std::filesystem::path measureFolder()
{
    return benchsupport::WorkFolder("devodir-measurebench");
}

std::string writeLargeSlice()
{
    DcmFileFormat file;
    DcmDataset& ds = *file.getDataset();
    ds.putAndInsertString(DCM_SOPClassUID, UID_CTImageStorage);
    ds.putAndInsertString(DCM_SOPInstanceUID, "2.25.300");
    ds.putAndInsertString(DCM_StudyInstanceUID, "2.25.301");
    ds.putAndInsertString(DCM_SeriesInstanceUID, "2.25.302");
    ds.putAndInsertString(DCM_Modality, "CT");
    ds.putAndInsertString(DCM_PixelSpacing, "0.2\\0.2");
    ds.putAndInsertString(DCM_WindowCenter, "40");
    ds.putAndInsertString(DCM_WindowWidth, "400");
    benchsupport::PutCtPixelModule(ds, 512);
    ds.putAndInsertUint16(DCM_Rows, Rows);
    ds.putAndInsertUint16(DCM_Columns, Columns);
    std::vector<Uint16> pixels(size_t(Rows) * Columns);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<Uint16>(1000 + (i * 7919) % 400);
    ds.putAndInsertUint16Array(DCM_PixelData, pixels.data(), static_cast<unsigned long>(pixels.size()));
    const std::string path = (measureFolder() / "large.dcm").string();
    file.saveFile(path.c_str(), EXS_LittleEndianExplicit);
    return path;
}

struct MeasureWorld
{
    MeasureWorld()
    {
        benchsupport::StartViewerBenchProcess("bench_measure", measureFolder());
        form = benchsupport::MakeBenchControllerForm(store);
        store.AllocSeries(Slot, 1);
        store.GetSerieBilder(Slot)->ImageCount = 1;
        loaded = form->Loader->BildInSpeicher(writeLargeSlice(), false, Slot, 1, false) == 0;
        form->Loader->AddScanlineInfoToStruct(Slot, 1);
        viewer = std::make_unique<TFORM_MAIN>(nullptr, NewViewerContext(), 0, 0, TileSide + 40, TileSide + 40,
                                              1, 0);
        viewer->SeriesSlot = Slot;
        viewer->CurrentImage = 1;
        viewer->PAN_TEMP_1->resize(TileSide, TileSide);
        tile = QImage(TileSide, TileSide, QImage::Format_RGB32);
        {
            DeviceContext dc(&tile);
            viewer->ShowLeadREP(&dc, 1, 0);
        }
        loaded = loaded && store.GetLeadBitmap(Slot, 1, 0) != nullptr && store.GetLeadBitmap(Slot, 1, 0)->Width > 0;
    }

    TDataMan store;
    std::unique_ptr<TNEWDATAFORM> form;
    std::unique_ptr<TFORM_MAIN> viewer;
    QImage tile;
    bool loaded = false;
};

MeasureWorld& measureWorld()
{
    static MeasureWorld w;
    return w;
}

std::unique_ptr<QVAnnotationFloat> annotationThrough(int32_t type, const std::vector<QPoint>& points)
{
    auto annotation = std::make_unique<QVAnnotationFloat>(type);
    for (const QPoint& p : points)
        annotation->AddPoint(std::make_unique<QVAnnotationPoint>(p.x(), p.y()));
    return annotation;
}

void AreaOutlineMove(benchmark::State& state)
{
    MeasureWorld& w = measureWorld();
    if (!w.loaded) {
        state.SkipWithError("the large image cannot be read");
        return;
    }
    auto outline = annotationThrough(AnnotationArea, {{300, 150}, {700, 180}, {800, 400}, {760, 700},
                                                      {520, 850}, {260, 760}, {200, 500}, {240, 300}});
    DeviceContext dc(&w.tile);
    for (auto _ : state) {
        outline->GetPoint(3)->x ^= 1;   // the mouse moved
        outline->Draw(w.viewer.get(), &dc, true, false);
    }
    if (outline->GetValue0() <= 0.0f)
        state.SkipWithError("no area measured");
}

void DensityRegionMove(benchmark::State& state)
{
    MeasureWorld& w = measureWorld();
    if (!w.loaded) {
        state.SkipWithError("the large image cannot be read");
        return;
    }
    auto region = annotationThrough(AnnotationDensity, {{300, 200}, {700, 700}});
    region->StoreImagePositions(w.viewer.get(), Slot, 1);
    DeviceContext dc(&w.tile);
    for (auto _ : state) {
        region->GetPoint(1)->x ^= 1;   // the mouse moved
        region->Draw(w.viewer.get(), &dc, true, false);
    }
    if (region->GetValue3() == -2000.0f)
        state.SkipWithError("no density measured");
}

} // namespace

BENCHMARK(AreaOutlineMove)->Unit(benchmark::kMillisecond);
BENCHMARK(DensityRegionMove)->Unit(benchmark::kMillisecond);
