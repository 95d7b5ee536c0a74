// The reconstruction views follow the MPR control of their source: the
// coronal and sagittal views get series laid around its centre, the oblique
// views series along its cut line. Each view keeps what the user set on it
// (zoom, pan, inversion, turns and flips) across the new series.

#include "MprViewUpdates.h"

#include "ControllerGlobals.h"
#include "IMprController.h"
#include "ImageStoreRecords.h"
#include "MprGeometryPass.h"
#include "MprLoading.h"
#include "QVAnnotationPointList.h"
#include "QVLog.h"
#include "SettingsGlobals.h"
#include "TDataMan.h"
#include "TElScrollBar.h"
#include "TFORM_MAIN.h"
#include "TFORM_MAIN_Repaint.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// What a view's new series takes over from the series it showed.
struct CarriedViewState
{
    bool Present = false;
    double Zoom = 0.0;
    int32_t PanX = 0;
    int32_t PanY = 0;
    bool Inverted = false;
    int16_t Orientation[DataChange::ORIENTATION_SLOTS] = {};
    bool AllScoutLines = false;
    bool Legend = false;
    TQVString Texts[3];
};

CarriedViewState rememberViewState(const TDataMan& store, int32_t series)
{
    CarriedViewState state;
    const SerieBilder* record = store.HasSerieBilder(series);
    const DataChange* first = store.HasDataChange(series, 1);
    if (record == nullptr || first == nullptr)
        return state;
    state.Present = true;
    state.Zoom = first->ZoomOffset;
    state.PanX = first->PanX;
    state.PanY = first->PanY;
    state.Inverted = first->Inverted;
    std::copy(std::begin(first->Orientation), std::end(first->Orientation), std::begin(state.Orientation));
    state.AllScoutLines = record->ShowAllScoutLines;
    state.Legend = record->ShowAnnotationLegend;
    for (size_t i = 0; i < 3; ++i)
        state.Texts[i] = record->ReconstructionTexts[i];
    return state;
}

// How a view's new series is made.
struct MprViewBuild
{
    int32_t Kind = 0;
    int32_t Count = 0;
    // The coronal and sagittal series keep their UID, description and
    // number; the oblique one carries the two series flags instead.
    bool KeepTexts = false;
    bool KeepSeriesFlags = false;
    // Gives the images of the new series what they show before image 1 loads.
    std::function<void(int32_t series)> FillImages;
};

void releaseQuietly(IMprController& form, int32_t series)
{
    try {
        form.ReleaseSeries(series);
    } catch (...) {
        // A half-released slot is given out again and rebuilt from scratch.
    }
}

// Replaces what the view shows by a new series of the source; the new slot,
// or -1 when the update has to end (no free slot: the view unchanged; the
// first image failed: the view empty).
int32_t replaceViewSeries(IMprController& form, MprLoading& below, TFORM_MAIN& view, int32_t source,
                          const MprViewBuild& build)
{
    TDataMan& store = *below.Store();
    const int32_t old = view.SeriesSlot;
    const int32_t slot = form.GetFreeSeriesSlot();
    if (slot < 0 || slot >= NO_SERIES_SLOT) {
        QV_LOG(QV_LOG_WARN, "MPR view update: no free series slot, the view keeps series " << old);
        return -1;
    }
    CarriedViewState state;
    if (old >= 0 && old < NO_SERIES_SLOT) {
        state = rememberViewState(store, old);
        releaseQuietly(form, old);
        releaseQuietly(form, old + form.CompanionSlotOffset());
    }

    below.GetStructMem(slot, build.Count);
    SerieBilder* record = store.GetSerieBilder(slot);
    record->ImageCount = build.Count;
    record->SourceSeries = source;
    record->SeriesKind = build.Kind;
    record->IsReconstructed = true;
    if (build.KeepTexts) {
        for (size_t i = 0; i < 3; ++i)
            record->ReconstructionTexts[i] = state.Texts[i];
    }
    if (build.FillImages)
        build.FillImages(slot);

    if (below.BildInSpeicher("", false, slot, 1, false) < 0) {
        // The old series is gone already: the view shows nothing rather than
        // a slot that no longer holds its series.
        QV_LOG(QV_LOG_WARN, "MPR view update: image 1 of series " << slot << " could not be computed");
        releaseQuietly(form, slot);
        view.SeriesSlot = NO_SERIES_SLOT;
        view.FreePaintDC();
        view.UpdateScrollRange();
        view.RepaintTiles(0, true);
        return -1;
    }
    below.AddImageTexts(slot, 1);

    view.SeriesSlot = slot;
    view.FreePaintDC();
    view.UpdateScrollRange();
    if (view.ScrollBar1 != nullptr)
        view.ScrollBar1->SetPosition(build.Count / 2);

    if (state.Present) {
        DataChange* first = store.GetDataChange(slot, 1);
        first->Inverted = state.Inverted;
        view.LoadImageFinal(slot, 1, 0, false);
        first->ZoomOffset = state.Zoom;
        first->PanX = state.PanX;
        first->PanY = state.PanY;
        std::copy(std::begin(state.Orientation), std::end(state.Orientation), std::begin(first->Orientation));
        if (build.KeepSeriesFlags) {
            record->ShowAllScoutLines = state.AllScoutLines;
            record->ShowAnnotationLegend = state.Legend;
        }
        // The bitmaps were built unturned: turned once now, the size
        // exchanged once for the image.
        below.ApplyStoredTransforms(slot, 1, false);
        below.ApplySeriesChangesToImage(slot, 1);
    }
    return slot;
}

// The visible viewports showing a loaded reconstruction of `kind` made from
// `source` (not the source itself), in scan order.
std::vector<TFORM_MAIN*> reconstructionViews(const MprLoading& below, int32_t kind, int32_t source)
{
    std::vector<TFORM_MAIN*> views;
    const ViewerTable* viewers = below.Viewers();
    for (int32_t m = 0; viewers != nullptr && m < MonitorCount && m < static_cast<int32_t>(viewers->size());
         ++m) {
        for (TFORM_MAIN* view : (*viewers)[static_cast<size_t>(m)]) {
            if (view == nullptr || view->isHidden() || !below.IsSeriesLoaded(view->SeriesSlot))
                continue;
            const SerieBilder* record = below.Store()->HasSerieBilder(view->SeriesSlot);
            if (record != nullptr && record->IsReconstructed && record->SeriesKind == kind &&
                record->SourceSeries == source && view->SeriesSlot != source)
                views.push_back(view);
        }
    }
    return views;
}

TFORM_MAIN* lastReconstructionView(const MprLoading& below, int32_t kind, int32_t source)
{
    const std::vector<TFORM_MAIN*> views = reconstructionViews(below, kind, source);
    return views.empty() ? nullptr : views.back();
}

// Source line of image k of a series of `count` images `step` lines apart
// around the centre line, within 0 .. lines - 1.
int32_t mprLineOfImage(int32_t centre, int32_t count, int32_t k, float step, int32_t lines)
{
    const int32_t half = count / 2;
    const auto line = static_cast<int32_t>(std::trunc(centre + 1.0 + (half - (k - 1)) * static_cast<double>(step)));
    return std::clamp(line, 0, std::max(lines - 1, 0));
}

// The control's centre line of the source (row for coronal, column for
// sagittal), or the middle line while the source has no control.
int32_t mprCentreLine(const SerieBilder& source, const DataChange& first, bool rows)
{
    if (!source.SeriesAnnotations.empty()) {
        if (const auto* control = dynamic_cast<const QVMPRAnno*>(source.SeriesAnnotations.front().get()))
            return (rows ? control->GetCenter()->imageY : control->GetCenter()->imageX) / 100;
    }
    return (rows ? first.Rows : first.Columns) / 2;
}

// The new coronal (rows) or sagittal series of a view; false when the
// update ends here.
bool rebuildOrthogonalView(IMprController& form, MprLoading& below, TFORM_MAIN& view, int32_t source,
                           bool rows)
{
    TDataMan& store = *below.Store();
    const SerieBilder* record = store.HasSerieBilder(source);
    const DataChange* first = store.HasDataChange(source, 1);
    if (record == nullptr || first == nullptr)
        return false;
    const int32_t centre = mprCentreLine(*record, *first, rows);
    const float spacing = rows ? first->RowSpacing : first->ColumnSpacing;
    const float step = spacing > 0.0f ? (rows ? CorImageSpacing : SagImageSpacing) / spacing : 0.0f;
    const int32_t lines = rows ? first->Rows : first->Columns;
    MprViewBuild build;
    build.Kind = rows ? 10 : 11;
    build.Count = std::clamp(rows ? CorImageCount : SagImageCount, 1, MAX_IMAGE_NUMBER);
    build.KeepTexts = true;
    build.FillImages = [&](int32_t series) {
        for (int32_t k = 1; k <= build.Count; ++k) {
            if (DataChange* change = store.GetDataChange(series, k))
                change->ReconstructionValue = mprLineOfImage(centre, build.Count, k, step, lines);
        }
    };
    if (replaceViewSeries(form, below, view, source, build) < 0)
        return false;
    view.RepaintTiles(0, true);
    return true;
}

// The remaining images of a view: all brought in, or each given its geometry.
void completeView(TFORM_MAIN& view)
{
    if (MPRLoadAll) {
        view.RequestAllImages();
        view.RepaintTiles(0, true);
        return;
    }
    RunMprGeometryPass(view.SeriesSlot, false);
}

// The loaded series of the viewer window an update is for; -1 for anything
// else.
int32_t updateSourceOf(const MprLoading& below, QObject* viewerObject)
{
    auto* viewer = dynamic_cast<TFORM_MAIN*>(viewerObject);
    if (viewer == nullptr || MprController() == nullptr || below.Store() == nullptr ||
        !below.IsSeriesLoaded(viewer->SeriesSlot))
        return -1;
    return viewer->SeriesSlot;
}

} // namespace

void RebuildMprPlaneViews(QObject* viewerObject)
{
    MprLoading below = ProgramMprLoading();
    const int32_t source = updateSourceOf(below, viewerObject);
    if (source < 0)
        return;
    IMprController& form = *MprController();
    TFORM_MAIN* coronal = lastReconstructionView(below, 10, source);
    TFORM_MAIN* sagittal = lastReconstructionView(below, 11, source);
    if (coronal != nullptr && !rebuildOrthogonalView(form, below, *coronal, source, true))
        return;
    if (sagittal != nullptr && !rebuildOrthogonalView(form, below, *sagittal, source, false))
        return;
    if (coronal != nullptr)
        completeView(*coronal);
    if (sagittal != nullptr)
        completeView(*sagittal);
}

void RebuildMprObliqueViews(QObject* viewerObject)
{
    MprLoading below = ProgramMprLoading();
    const int32_t source = updateSourceOf(below, viewerObject);
    if (source < 0)
        return;
    IMprController& form = *MprController();
    for (TFORM_MAIN* view : reconstructionViews(below, 12, source)) {
        view->FreePaintDC();
        MprViewBuild build;
        build.Kind = 12;
        build.Count = std::clamp(MPRSliceCount, 1, MAX_IMAGE_NUMBER);
        build.KeepSeriesFlags = true;
        const int32_t series = replaceViewSeries(form, below, *view, source, build);
        if (series < 0)
            return;
        // Not while a gesture paints over the viewers.
        if (CurrentAnnotation == nullptr)
            view->RepaintTiles(0, true);
        RunMprGeometryPass(series, false);
    }
}
