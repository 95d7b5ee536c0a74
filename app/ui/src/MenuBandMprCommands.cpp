// The reconstruction commands of the menu band: a coronal, sagittal or
// oblique series made from the series of the active viewport and shown in a
// free viewport.

#include "TNEWTOPFORM_R.h"

#include "ConnectionStatus.h"
#include "ControllerGlobals.h"
#include "IMprController.h"
#include "ImageStoreRecords.h"
#include "ImagingEntries.h"
#include "ImagingRecords.h"
#include "LogNames.h"
#include "MonitorLayoutCalls.h"
#include "MouseToolState.h"
#include "MprControlCentre.h"
#include "MprGeometryPass.h"
#include "MprSavedLayout.h"
#include "MprSourcePreparation.h"
#include "NoFreeSeriesSlot.h"
#include "QVLog.h"
#include "SettingsGlobals.h"
#include "TDataMan.h"
#include "TElScrollBar.h"
#include "TFORM_MAIN.h"
#include "TMonitorFormular.h"
#include "ViewerWindowGrid.h"

#include <QApplication>
#include <QCursor>

#include <algorithm>
#include <memory>
#include <string>

namespace {

constexpr const char* NoBaseViewportText =
    "Bitte wählen Sie den Viewport aus, der als Basis für eine MPR verwendet werden soll.";
constexpr const char* NoFreeViewportText = "Es gibt keinen freien Viewport für zusätzliche MPR Ansichten. Bitte "
                                           "löschen Sie einen Viewport (Standard: STRG+ENTF)";
constexpr const char* UnusableSourceText = "Die ausgewählte Serie kann nicht für eine MPR verwendet werden.";
constexpr const char* BigEndianTransferSyntax = "1.2.840.10008.1.2.2";
constexpr const char* ImplicitLittleEndianTransferSyntax = "1.2.840.10008.1.2";

// The layout by the name its menu band button and tool row give it.
std::string mprLayoutName(int32_t layout)
{
    constexpr int32_t FirstLayout = 15;
    constexpr int32_t SecondLayout = 13;
    if (layout == FirstLayout)
        return "MPR Layout 1";
    if (layout == SecondLayout)
        return "MPR Layout 2";
    return "MPR layout " + std::to_string(layout);
}

void logMprLayout(const TDataMan& store, int32_t layout, int32_t monitor, int32_t source)
{
    QV_LOG(QV_LOG_INFO, "MPR layout chosen: \"" << mprLayoutName(layout) << "\" on monitor " << monitor + 1
                                                << " for "
                                                << SeriesLogName(store.HasSerieBilder(source), source));
}

void showMprWarning(int32_t monitor, const char* text)
{
    ShowProgramMessage(monitor, 3, "Warnung", text, "Keine weiteren Informationen");
}

// The busy cursor from the start of the work to every end of it.
class MprBusyCursor
{
public:
    MprBusyCursor()
    {
        if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
            return;
        QApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
        m_set = true;
    }
    ~MprBusyCursor()
    {
        if (m_set)
            QApplication::restoreOverrideCursor();
    }
    MprBusyCursor(const MprBusyCursor&) = delete;
    MprBusyCursor& operator=(const MprBusyCursor&) = delete;

private:
    bool m_set = false;
};

// Refuses a second command while one runs (its loads process messages).
class MprCommandScope
{
public:
    explicit MprCommandScope(bool& flag) : m_flag(flag), m_entered(!flag) { m_flag = true; }
    ~MprCommandScope()
    {
        if (m_entered)
            m_flag = false;
    }
    bool Entered() const { return m_entered; }
    MprCommandScope(const MprCommandScope&) = delete;
    MprCommandScope& operator=(const MprCommandScope&) = delete;

private:
    bool& m_flag;
    bool m_entered;
};

// Every image of the source whose pixels are compressed or big endian is
// converted to uncompressed little endian, so that the reconstruction can
// read its samples in place.
void convertSourceToLittleEndian(TDataMan& store, const MprLoading& below, int32_t source)
{
    const SerieBilder* record = store.HasSerieBilder(source);
    if (record == nullptr || below.Imaging() == nullptr ||
        below.Imaging()->P_GetDOImVrLittleEndian == nullptr)
        return;
    for (int32_t k = 1; k <= record->ImageCount; ++k) {
        DataChange* change = store.HasDataChange(source, k);
        if (change == nullptr || !store.IsImageLoaded(source, k) ||
            (!change->Encapsulated && change->TransferSyntaxUID != BigEndianTransferSyntax))
            continue;
        HGLOBAL handle = store.GetHDO(source, k);
        if (IsGlobalMarker(handle))
            continue;
        if (below.Imaging()->P_GetDOImVrLittleEndian(handle) != ZV_OK) {
            QV_LOG(QV_LOG_WARN, "MPR source: image " << k << " of series " << source << " could not be converted");
            continue;
        }
        change->Encapsulated = false;
        change->TransferSyntaxUID = ImplicitLittleEndianTransferSyntax;
        change->TransferSyntaxName = "Little Endian Implicit";
        // The pixel data moved within the block: found again when read.
        change->PixelDataOffset = 0;
    }
}

// Samples of other than 16 bits, images of several frames other than one
// enhanced image of parallel frames, or slices the engine refuses cannot be
// read by the reconstruction.
bool sourceSamplesUsable(const TDataMan& store, int32_t source)
{
    const SerieBilder* record = store.HasSerieBilder(source);
    if (record == nullptr || !MprSourceAccepted(source))
        return false;
    const bool frameStack = MprSourceSliceCount(source) > record->ImageCount;
    for (int32_t k = 1; k <= record->ImageCount; ++k) {
        const DataChange* change = store.HasDataChange(source, k);
        if (change != nullptr && change->FrameCount > 1 && !frameStack)
            return false;
        const tagData* header = store.HasDataStruct(source, k);
        if (header != nullptr && header->BitsAllocated != 0 && header->BitsAllocated != 16)
            return false;
    }
    return true;
}

// Whether the prepared source gives a reconstruction: loaded, with images
// of a height to reconstruct and samples the reconstruction reads.
bool reconstructible(TDataMan& store, IMprController& form, const MprLoading& below, int32_t source)
{
    const SerieBilder* record = below.IsSeriesLoaded(source) ? store.HasSerieBilder(source) : nullptr;
    return record != nullptr && record->ImageCount > 0 && store.HasDataChange(source, 1) != nullptr &&
           form.ReconstructImageHeightFromSource(source, 1) > 0 && sourceSamplesUsable(store, source);
}

// Image `image` of a new series into memory (the loader computes it), with
// its geometry and overlay texts.
void loadReconstructedImage(MprLoading& below, int32_t series, int32_t image)
{
    below.BildInSpeicher("", false, series, image, false);
    below.AddImageTexts(series, image);
}

// A new series of `count` images made from `source`; 999 (and the user
// told) when every slot is taken.
int32_t makeReconstructedSeries(TDataMan& store, IMprController& form, MprLoading& below, int32_t source,
                                int32_t kind, int32_t count)
{
    const int32_t slot = form.GetFreeSeriesSlot();
    if (slot < 0 || slot >= NO_SERIES_SLOT) {
        ShowNoFreeSeriesSlotMessage("MPR reconstruction: no series made, no free series slot");
        return NO_SERIES_SLOT;
    }
    below.GetStructMem(slot, count);
    SerieBilder* record = store.GetSerieBilder(slot);
    record->ImageCount = count;
    record->SourceSeries = source;
    record->SeriesKind = kind;
    record->IsReconstructed = true;
    return slot;
}

// A coronal (kind 10) or sagittal (11) series of the source with one image
// per `factor` pixel lines, its first and middle images computed with the
// source's window, shown in `target` scrolled to its middle. 999 when the
// source gives no images (the user told) or no slot is free.
int32_t buildOrthogonalView(TDataMan& store, TNEWTOPFORM_R& band, IMprController& form, MprLoading& below,
                            int32_t source, int32_t kind, float factor, TFORM_MAIN& target)
{
    const DataChange* first = store.HasDataChange(source, 1);
    const int32_t lines = kind == 10 ? first->Rows : first->Columns;
    const auto count = static_cast<int32_t>(static_cast<float>(lines) / factor);
    if (count <= 0 || count > MAX_IMAGE_NUMBER) {
        showMprWarning(band.MonitorIndex, UnusableSourceText);
        return NO_SERIES_SLOT;
    }
    const int32_t series = makeReconstructedSeries(store, form, below, source, kind, count);
    if (series == NO_SERIES_SLOT)
        return NO_SERIES_SLOT;
    for (int32_t k = 1; k <= count; ++k) {
        const long double line = static_cast<long double>(lines) / count * (count - k);
        store.GetDataChange(series, k)->ReconstructionValue = static_cast<int32_t>(line);
    }
    loadReconstructedImage(below, series, 1);
    if (count > 1)
        loadReconstructedImage(below, series, count / 2);
    // After both loads: loading the middle image builds image 1's window
    // entries again.
    band.CopyWindowSelection(source, series, &target);

    target.SeriesSlot = series;
    target.UpdateScrollRange();
    target.RepaintTiles(0, true);
    if (target.ScrollBar1 != nullptr)
        target.ScrollBar1->SetPosition(count / 2 - 1);
    target.RepaintTiles(0, true);
    return series;
}

// A new series of `kind` over the source with `count` images, not yet
// computed, shown in `target` at its middle image. 999 when no slot is free.
int32_t showEmptyReconstruction(TDataMan& store, IMprController& form, MprLoading& below, int32_t source,
                                int32_t kind, int32_t count, TFORM_MAIN& target)
{
    const int32_t series = makeReconstructedSeries(store, form, below, source, kind, count);
    if (series == NO_SERIES_SLOT)
        return NO_SERIES_SLOT;
    target.SeriesSlot = series;
    target.UpdateScrollRange();
    if (target.ScrollBar1 != nullptr)
        target.ScrollBar1->SetPosition(count / 2);
    return series;
}

} // namespace

void TNEWTOPFORM_R::SpeedButton132Click(QObject*)
{
    runReconstructionCommand(10);
}

void TNEWTOPFORM_R::SpeedButton133Click(QObject*)
{
    runReconstructionCommand(11);
}

void TNEWTOPFORM_R::SpeedButton134Click(QObject*)
{
    runReconstructionCommand(12);
}

int32_t TNEWTOPFORM_R::prepareMprSource(TFORM_MAIN*& base, TFORM_MAIN*& target)
{
    base = Commands.ActiveViewport();
    if (base == nullptr || !Commands.IsSeriesLoaded(base->SeriesSlot)) {
        showMprWarning(MonitorIndex, NoBaseViewportText);
        return -1;
    }
    // The free viewport is one of the viewer windows the base is one of.
    const std::shared_ptr<ViewerWindowGrid> grid = base->Context.Grid.lock();
    target = grid != nullptr ? grid->FindFreeViewport(base->MonitorIndex) : nullptr;
    if (target == nullptr && grid != nullptr)
        target = grid->FindFreeViewport(-1);
    if (target == nullptr) {
        showMprWarning(MonitorIndex, NoFreeViewportText);
        return -1;
    }
    return base->SeriesSlot;
}

void TNEWTOPFORM_R::runReconstructionCommand(int32_t kind)
{
    if (MprController() == nullptr || Commands.Store == nullptr)
        return;
    MprCommandScope running(MprCommandBusy);
    if (!running.Entered()) {
        QV_LOG(QV_LOG_WARN, "MPR reconstruction: a reconstruction command runs already");
        return;
    }
    IMprController& form = *MprController();
    MprLoading below = ProgramMprLoading();
    TFORM_MAIN* base = nullptr;
    TFORM_MAIN* target = nullptr;
    const int32_t source = prepareMprSource(base, target);
    if (source < 0)
        return;
    TDataMan& store = *base->Store();

    MprBusyCursor cursor;
    try {
        Commands.RequestAllImages(base);
        convertSourceToLittleEndian(store, below, source);
        form.SetupMPRSeries(source);
        base->UpdateScrollRange();
        Commands.FreePaintDC(base);
        Commands.RepaintTiles(base);

        if (!reconstructible(store, form, below, source)) {
            showMprWarning(MonitorIndex, UnusableSourceText);
            return;
        }
        const int32_t height = form.ReconstructImageHeightFromSource(source, 1);

        if (kind == 12) {
            const int32_t count = std::clamp(MPRSliceCount, 1, MAX_IMAGE_NUMBER);
            if (showEmptyReconstruction(store, form, below, source, 12, count, *target) == NO_SERIES_SLOT)
                return;
            target->RepaintTiles(0, true);
            // The oblique update builds the view's series along the cut line.
            ScheduleObliqueUpdate(base);
            return;
        }

        const float factor = static_cast<float>(height) / static_cast<float>(MprSourceSliceCount(source));
        const int32_t series = buildOrthogonalView(store, *this, form, below, source, kind, factor, *target);
        if (series == NO_SERIES_SLOT)
            return;

        if (MPRLoadAll) {
            target->RequestAllImages();
            return;
        }
        RunMprGeometryPass(series, true);
    } catch (...) {
        // The command ends; the cursor comes back with its guard.
    }
}

void TNEWTOPFORM_R::CreateMprView(QObject*, int32_t layout)
{
    if (MprController() == nullptr || Commands.Store == nullptr)
        return;
    MprCommandScope running(MprCommandBusy);
    if (!running.Entered()) {
        QV_LOG(QV_LOG_WARN, "MPR layout: a reconstruction command runs already");
        return;
    }
    IMprController& form = *MprController();
    MprLoading below = ProgramMprLoading();
    TFORM_MAIN* active = Commands.ActiveViewport();
    if (active == nullptr || !Commands.ViewerShown(active) || !Commands.IsSeriesLoaded(active->SeriesSlot))
        return;
    const int32_t source = active->SeriesSlot;
    TDataMan& store = *active->Store();
    const int32_t monitor = Commands.ViewerMonitor(active);
    if (monitor < 0 || static_cast<size_t>(monitor) >= Commands.Viewers.size())
        return;
    auto& places = Commands.Viewers[static_cast<size_t>(monitor)];
    const bool inLayoutAlready = std::find(places.begin() + 9, places.end(), active) != places.end();

    // A series no reconstruction can use (a topogram, a series of one
    // image) is refused before the layout changes: the screen stays as it
    // was behind the warning.
    if (!inLayoutAlready) {
        bool usable = false;
        {
            MprBusyCursor cursor;
            Commands.RequestAllImages(active);
            form.SetupMPRSeries(source);
            usable = reconstructible(store, form, below, source);
        }
        if (!usable) {
            QV_LOG(QV_LOG_INFO, "MPR layout refused: " << SeriesLogName(store.HasSerieBilder(source), source)
                                                       << " gives no reconstruction; the layout stays");
            showMprWarning(MonitorIndex, UnusableSourceText);
            return;
        }
    }
    if (static_cast<size_t>(monitor) < MonitorSlots && MonitorFrames[monitor] != nullptr &&
        MonitorFrames[monitor]->Tag <= 9)
        MprSavedLayout = static_cast<int32_t>(MonitorFrames[monitor]->Tag);

    // Working inside the layout already: only laid out again.
    if (inLayoutAlready) {
        MprControlOn = true;
        ForceLayout = true;
        Commands.SetMonitorLayout(monitor, layout);
        logMprLayout(store, layout, monitor, source);
        return;
    }

    // Views 10 to 15 are made anew; what they showed goes, and a view that
    // gets no new series shows nothing rather than a released slot. The
    // source itself stays loaded wherever it was shown.
    for (size_t place = 10; place < places.size(); ++place) {
        TFORM_MAIN* view = places[place];
        if (view == nullptr)
            continue;
        const int32_t shown = view->SeriesSlot;
        view->SeriesSlot = NO_SERIES_SLOT;
        if (shown != source && Commands.IsSeriesLoaded(shown))
            form.ReleaseSeries(shown);
    }
    MprControlOn = true;
    ForceLayout = true;
    Commands.SetMonitorLayout(monitor, layout);
    logMprLayout(store, layout, monitor, source);

    MprBusyCursor cursor;
    try {
        TFORM_MAIN* sourceView = places[9];
        if (sourceView == nullptr)
            return;
        sourceView->SeriesSlot = source;
        form.SetupMPRSeries(source);
        Commands.FreePaintDC(sourceView);
        const SerieBilder* prepared = below.IsSeriesLoaded(source) ? store.HasSerieBilder(source) : nullptr;
        const int32_t images = prepared != nullptr ? prepared->ImageCount : 0;
        sourceView->UpdateScrollRange();
        if (sourceView->ScrollBar1 != nullptr)
            sourceView->ScrollBar1->SetPosition(images / 2);
        QCoreApplication::processEvents();
        Commands.RequestAllImages(sourceView);
        convertSourceToLittleEndian(store, below, source);

        SerieBilder* record = below.IsSeriesLoaded(source) ? store.HasSerieBilder(source) : nullptr;
        if (record == nullptr)
            return;
        record->SourceSeries = source;
        record->SeriesKind = 9;
        record->IsReconstructed = true;

        if (!reconstructible(store, form, below, source)) {
            showMprWarning(MonitorIndex, UnusableSourceText);
            return;
        }
        const int32_t height = form.ReconstructImageHeightFromSource(source, 1);
        const DataChange* first = store.HasDataChange(source, 1);
        const int32_t width = first->Columns;
        const int32_t rows = first->Rows;

        TFORM_MAIN* coronalView = places[10];
        TFORM_MAIN* sagittalView = places[11];
        if (coronalView == nullptr || sagittalView == nullptr)
            return;
        if (UserDefinedMPR) {
            if (showEmptyReconstruction(store, form, below, source, 10,
                                        std::clamp(CorImageCount, 1, MAX_IMAGE_NUMBER),
                                        *coronalView) == NO_SERIES_SLOT ||
                showEmptyReconstruction(store, form, below, source, 11,
                                        std::clamp(SagImageCount, 1, MAX_IMAGE_NUMBER),
                                        *sagittalView) == NO_SERIES_SLOT)
                return;
            // Laid around the control centre at once, whatever update runs.
            UpdateMprViews(active);
        } else {
            const float factor = static_cast<float>(height) / static_cast<float>(MprSourceSliceCount(source));
            if (buildOrthogonalView(store, *this, form, below, source, 10, factor, *coronalView) ==
                    NO_SERIES_SLOT ||
                buildOrthogonalView(store, *this, form, below, source, 11, factor, *sagittalView) ==
                    NO_SERIES_SLOT)
                return;
        }

        if (MPRAutoAddControls)
            PlaceMprControlAtCentre(*record, width, rows);
        Commands.RepaintTiles(sourceView);

        if (MPRLoadObl && places[12] != nullptr) {
            TFORM_MAIN& obliqueView = *places[12];
            if (showEmptyReconstruction(store, form, below, source, 12,
                                        std::clamp(MPRSliceCount, 1, MAX_IMAGE_NUMBER),
                                        obliqueView) == NO_SERIES_SLOT)
                return;
            obliqueView.RepaintTiles(0, true);
            // Builds the view's series along the source's cut line.
            ScheduleObliqueUpdate(active);
        }

        for (TFORM_MAIN* view : {coronalView, sagittalView}) {
            const int32_t series = view->SeriesSlot;
            if (!below.IsSeriesLoaded(series))
                continue;
            if (!MPRLoadAll) {
                RunMprGeometryPass(series, true);
                continue;
            }
            Commands.RequestAllImages(view);
            const DataChange* image = store.HasDataChange(series, 1);
            if (MPRAutoAddControls && image != nullptr)
                PlaceMprControlAtCentre(*store.GetSerieBilder(series), image->Columns, image->Rows);
            Commands.RepaintTiles(view);
        }
    } catch (...) {
        // The layout ends as far as it got; the cursor comes back with its guard.
    }
}
