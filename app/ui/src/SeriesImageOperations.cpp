// The menu band commands that change the images of the active viewport's
// series rather than the viewport: the two mirrors, the two quarter turns,
// invert, zoom 100 %, fit zoom and deleting every annotation.
//
// The first seven act on every synchronised series of every monitor when the
// active series is synchronised and SyncZoomMove is on, else on the active
// viewport alone. They work on the image store's records and on the frame
// bitmaps already built; a bitmap built later gets the stored orientation and
// inversion from the loading, so a frame without pixels is left alone here.
//
// The cine threads of a viewer read the records these commands rewrite and
// the bitmaps they turn in place, so every playback of a target's series is
// stopped and joined before its images change and started again after.

#include "TNEWTOPFORM_R.h"

#include "ControllerGlobals.h"
#include "ImageStoreRecords.h"
#include "LeadBitmap.h"
#include "LogNames.h"
#include "MessageBoxFlags.h"
#include "MonitorLayouts.h"
#include "MouseToolState.h"
#include "QVLog.h"
#include "SettingsGlobals.h"
#include "StoredOrientation.h"
#include "TApplication.h"
#include "TDataMan.h"
#include "TFORM_MAIN.h"
#include "TFORM_MAIN_Repaint.h"
#include "TImage.h"
#include "ViewerControllerCalls.h"
#include "ViewerTableWalk.h"
#include "ViewerWindowGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace seriesimageops {

// What a target's viewer is marked with after its images changed.
enum class AfterChange {
    ScoutRedraw,   // the scout lines of the others look at it again
    FullQuality,   // its next repaint draws at full quality
};

TFORM_MAIN* ActiveViewer()
{
    return ControllerActiveViewport();
}

bool HasSeries(const TFORM_MAIN* viewer)
{
    return viewer->SeriesSlot != NO_SERIES_SLOT;
}

SerieBilder* SeriesRecord(const TDataMan& store, int32_t series)
{
    if (series == NO_SERIES_SLOT || !store.IsSeriesLoaded(series))
        return nullptr;
    return store.HasSerieBilder(series);
}

bool IsSynchronised(const TDataMan& store, const TFORM_MAIN* viewer)
{
    const SerieBilder* record = SeriesRecord(store, viewer->SeriesSlot);
    return record != nullptr && record->SyncScroll;
}

// The active viewer alone, or, when its series is synchronised and
// SyncZoomMove is on, every visible viewer of the table showing a
// synchronised series, monitor by monitor and slot by slot.
std::vector<TFORM_MAIN*> Targets(const TDataMan& store, const ViewerTable& viewers, TFORM_MAIN* active)
{
    if (!SyncZoomMove || !IsSynchronised(store, active))
        return {active};
    std::vector<TFORM_MAIN*> targets;
    for (TFORM_MAIN* viewer : ViewersInUse(viewers)) {
        if (ViewerVisible(viewer) && IsSynchronised(store, viewer))
            targets.push_back(viewer);
    }
    return targets;
}

// The images a transform or invert reaches: the current one and those that
// follow the series' changes.
bool TakesPart(const DataChange& change)
{
    return change.ActiveImage || change.FollowsSeriesChanges;
}

// The bitmap of a frame when it has been built, else null.
BITMAPHANDLE* BuiltBitmap(TDataMan& store, int32_t series, int32_t image, int32_t frame)
{
    BITMAPHANDLE* bitmap = store.GetLeadBitmap(series, image, frame);
    return bitmap != nullptr && bitmap->IsAllocated() ? bitmap : nullptr;
}

bool IsQuarterTurn(OrientationOperation operation)
{
    return operation == OrientationOperation::TurnPlus90 || operation == OrientationOperation::TurnMinus90;
}

void TransformSeries(TDataMan& store, int32_t series, OrientationOperation operation)
{
    const SerieBilder* record = SeriesRecord(store, series);
    if (record == nullptr)
        return;
    for (int32_t image = 1; image <= record->ImageCount; ++image) {
        DataChange* change = store.HasDataChange(series, image);
        if (change == nullptr || !TakesPart(*change) || BuiltBitmap(store, series, image, 0) == nullptr)
            continue;
        PermuteOrientation(change->Orientation, operation);
        // Frames not built yet are turned by the loading from the new marks.
        for (int32_t frame = 0; frame < change->FrameCount; ++frame) {
            if (BITMAPHANDLE* bitmap = BuiltBitmap(store, series, image, frame))
                ApplyOrientationOperation(bitmap, operation);
        }
        if (IsQuarterTurn(operation)) {
            if (tagData* header = store.HasDataStruct(series, image))
                std::swap(header->DisplayWidth, header->DisplayHeight);
        }
    }
}

void InvertSeries(TDataMan& store, int32_t series)
{
    const SerieBilder* record = SeriesRecord(store, series);
    if (record == nullptr)
        return;
    for (int32_t image = 1; image <= record->ImageCount; ++image) {
        DataChange* change = store.HasDataChange(series, image);
        if (change == nullptr || !TakesPart(*change))
            continue;
        // A frame built later is inverted by the loading from the flag.
        for (int32_t frame = 0; frame < change->FrameCount; ++frame) {
            if (BITMAPHANDLE* bitmap = BuiltBitmap(store, series, image, frame))
                L_InvertBitmap(bitmap);
        }
        change->Inverted = !change->Inverted;
    }
}

// Zoom 100 % (hundred set) or fit zoom on the images of a viewer's series.
void ZoomSeries(TDataMan& store, TFORM_MAIN* viewer, bool hundred)
{
    const int32_t series = viewer->SeriesSlot;
    const SerieBilder* record = SeriesRecord(store, series);
    if (record == nullptr)
        return;
    viewer->FitAllImagesToTile();
    double zoom = 0.0;
    if (hundred) {
        // The zoom that shows image 1's pixels one to one on tile 1, whose
        // width the fit used.
        const DataChange* first = store.HasDataChange(series, 1);
        const double fitPercent = first != nullptr ? first->FitPercent : 0.0;
        const int32_t width = viewer->PAN_TEMP_1 != nullptr ? viewer->PAN_TEMP_1->width() : 0;
        const double relative = TFORM_MAIN::PixelsToRelative(width, 100.0 - fitPercent);
        constexpr double limit = std::numeric_limits<int32_t>::max();
        zoom = std::isfinite(relative) ? std::trunc(std::clamp(relative, -limit, limit)) : 0.0;
    }
    const bool everyImage = viewer->IsCTOrMRSeries();
    for (int32_t image = 1; image <= record->ImageCount; ++image) {
        DataChange* change = store.HasDataChange(series, image);
        if (change == nullptr || (!everyImage && !TakesPart(*change)))
            continue;
        change->PanX = 0;
        change->PanY = 0;
        change->ZoomOffset = zoom;
    }
}

// Runs the per-series step on each target with its series' playbacks
// stopped, then marks and repaints the target.
template <class Step>
void RunOnTargets(const TDataMan& store, const ViewerTable& viewers, TFORM_MAIN* active, AfterChange mark, Step step)
{
    for (TFORM_MAIN* target : Targets(store, viewers, active)) {
        const std::vector<TFORM_MAIN::PausedCine> paused = TFORM_MAIN::PauseCineOfSeries(target->SeriesSlot);
        step(target);
        TFORM_MAIN::ResumeCine(paused);
        if (mark == AfterChange::ScoutRedraw)
            target->ScoutRedrawFlag = true;
        else
            target->Smooth = true;
        target->FreePaintDC();
        target->RepaintTiles(0, true);
    }
}

void Transform(const ViewerTable& viewers, OrientationOperation operation)
{
    TFORM_MAIN* active = ActiveViewer();
    TDataMan* store = active != nullptr ? active->Store() : nullptr;
    if (store == nullptr || !ViewerVisible(active))
        return;
    RunOnTargets(*store, viewers, active, AfterChange::ScoutRedraw, [store, operation](TFORM_MAIN* target) {
        TransformSeries(*store, target->SeriesSlot, operation);
    });
}

void Invert(const ViewerTable& viewers)
{
    TFORM_MAIN* active = ActiveViewer();
    TDataMan* store = active != nullptr ? active->Store() : nullptr;
    if (store == nullptr || !ViewerVisible(active) || !HasSeries(active))
        return;
    RunOnTargets(*store, viewers, active, AfterChange::ScoutRedraw,
                 [store](TFORM_MAIN* target) { InvertSeries(*store, target->SeriesSlot); });
}

void Zoom(const ViewerTable& viewers, bool hundred)
{
    // The active viewer is read before the tool reset, which may change
    // what is selected.
    TFORM_MAIN* active = ActiveViewer();
    ToolRestorePending = false;
    if (ViewerWindowGrid* grid = ControllerViewerGrid())
        grid->SetToolOnAllViewports(MouseTool::Pointer);
    TDataMan* store = active != nullptr ? active->Store() : nullptr;
    if (store == nullptr || !ViewerVisible(active) || !HasSeries(active))
        return;
    RunOnTargets(*store, viewers, active, AfterChange::FullQuality,
                 [store, hundred](TFORM_MAIN* target) { ZoomSeries(*store, target, hundred); });
}

// The annotations the person drew on every image of the series.
int32_t AnnotationCount(TDataMan& store, int32_t series)
{
    const SerieBilder* record = SeriesRecord(store, series);
    int32_t count = 0;
    for (int32_t image = 1; record != nullptr && image <= record->ImageCount; ++image) {
        const DataChange* change = store.HasDataChange(series, image);
        const int32_t frames = change != nullptr ? change->FrameCount : 0;
        for (int32_t frame = 0; frame < frames; ++frame)
            if (const tagFrameDataEx* data = store.GetFrameData(series, image, frame))
                count += static_cast<int32_t>(
                    std::count_if(data->Annotations.begin(), data->Annotations.end(),
                                  [](const auto& annotation) { return annotation != nullptr; }));
    }
    return count;
}

// Whether the person wants them all gone: deleted annotations cannot be
// brought back, and one click of a row beside the tools removed the work
// of a whole reading. One annotation goes without a question.
bool DeletingConfirmed(TDataMan& store, int32_t series, int32_t count)
{
    if (count <= 1 || Application == nullptr)
        return true;
    const TQVString text = "Alle " + std::to_string(count) +
                           " Annotationen dieser Serie auf allen ihren Bildern löschen?\n"
                           "Gelöschte Annotationen können nicht wiederhergestellt werden.";
    if (Application->MessageBox(text, "Annotationen löschen", MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) == IDOK)
        return true;
    QV_LOG(QV_LOG_INFO, "All annotations kept: " << count << " of "
                                                 << SeriesLogName(SeriesRecord(store, series), series)
                                                 << ", the deletion was cancelled");
    return false;
}

void DeleteAllAnnotations()
{
    // Nothing may keep pointing at an annotation that is freed below.
    CurrentAnnotation = nullptr;
    TFORM_MAIN* active = ActiveViewer();
    ToolRestorePending = false;
    if (ViewerWindowGrid* grid = ControllerViewerGrid())
        grid->SetToolOnAllViewports(MouseTool::Pointer);
    TDataMan* store = active != nullptr ? active->Store() : nullptr;
    if (store == nullptr || !ViewerVisible(active))
        return;
    const int32_t series = active->SeriesSlot;
    if (!DeletingConfirmed(*store, series, AnnotationCount(*store, series)))
        return;
    // The question ran the event loop: the viewer may show another series now.
    if (!ViewerVisible(active) || active->SeriesSlot != series)
        return;
    const SerieBilder* record = SeriesRecord(*store, series);
    // What went, by kind, for the log: one click removes them all.
    std::map<std::string, int32_t> deleted;
    int32_t images = 0;
    for (int32_t image = 1; record != nullptr && image <= record->ImageCount; ++image) {
        const DataChange* change = store->HasDataChange(series, image);
        const int32_t frames = change != nullptr ? change->FrameCount : 0;
        bool any = false;
        for (int32_t frame = 0; frame < frames; ++frame) {
            // The list owns its annotations: each is freed once. The
            // presentation-state graphics stay.
            if (tagFrameDataEx* data = store->GetFrameData(series, image, frame)) {
                for (const auto& annotation : data->Annotations)
                    if (annotation != nullptr)
                        ++deleted[AnnotationLogName(annotation->GetType())];
                any = any || !data->Annotations.empty();
                data->Annotations.clear();
            }
        }
        images += any ? 1 : 0;
    }
    std::ostringstream kinds;
    int32_t count = 0;
    for (const auto& [kind, n] : deleted) {
        kinds << (count == 0 ? "" : ", ") << n << ' ' << kind;
        count += n;
    }
    QV_LOG(QV_LOG_INFO, "All annotations deleted: " << count << (count == 0 ? "" : " (" + kinds.str() + ")")
                                                    << " on " << images << " images of "
                                                    << SeriesLogName(record, series));
    active->Smooth = true;
    active->FreePaintDC();
    active->RepaintTiles(0, true);
    if (ViewerWindowGrid* grid = ControllerViewerGrid())
        grid->SelectViewport(active, nullptr, true, true);
}

} // namespace seriesimageops

// "Bilder horizontal Spiegeln": left and right change places.
void TNEWTOPFORM_R::SpeedButton15Click(QObject*)
{
    seriesimageops::Transform(Commands.Viewers, OrientationOperation::Flip);
}

// "Bilder vertikal Spiegeln": top and bottom change places.
void TNEWTOPFORM_R::SpeedButton24Click(QObject*)
{
    seriesimageops::Transform(Commands.Viewers, OrientationOperation::Reverse);
}

// "Bilder -90° Drehen": a quarter turn counter-clockwise.
void TNEWTOPFORM_R::SpeedButton25Click(QObject*)
{
    seriesimageops::Transform(Commands.Viewers, OrientationOperation::TurnMinus90);
}

// "Bilder +90° Drehen": a quarter turn clockwise.
void TNEWTOPFORM_R::SpeedButton26Click(QObject*)
{
    seriesimageops::Transform(Commands.Viewers, OrientationOperation::TurnPlus90);
}

// "Bilder Invertieren".
void TNEWTOPFORM_R::SpeedButton13Click(QObject*)
{
    seriesimageops::Invert(Commands.Viewers);
}

// "Zoom auf 100% setzen".
void TNEWTOPFORM_R::SpeedButton41Click(QObject*)
{
    seriesimageops::Zoom(Commands.Viewers, true);
}

// "Bild Automatisch Zoomen".
void TNEWTOPFORM_R::SpeedButton40Click(QObject*)
{
    seriesimageops::Zoom(Commands.Viewers, false);
}

// "Alle Annotationen Löschen".
void TNEWTOPFORM_R::SpeedButton51Click(QObject*)
{
    seriesimageops::DeleteAllAnnotations();
}
