// Opening a patient (its studies over the monitors) and a study (its series
// over the viewports of one monitor or of all monitors).

#include "TNEWDATAFORM.h"
#include "MonitorLayoutEngines.h"
#include "ViewportServices.h"

#include "ControllerGlobals.h"
#include "ImageLoadHandlerSupport.h"
#include "ImageReadingSupport.h"
#include "ImageStoreRecords.h"
#include "ImageStoreState.h"
#include "MonitorLayouts.h"
#include "QVLog.h"
#include "QVTextHelpers.h"
#include "RowValues.h"
#include "SeriesLoadState.h"
#include "SettingsGlobals.h"
#include "StudyItemViews.h"
#include "TDataMan.h"
#include "TElTree.h"
#include "TFORM_MAIN.h"
#include "TItemData.h"
#include "TListView.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using itemload::DataOf;

// The first viewer of a monitor, null when the monitor has none.
TFORM_MAIN* FirstViewerOfMonitor(const ViewerTable& viewers, int32_t monitor)
{
    if (monitor < 0 || static_cast<size_t>(monitor) >= viewers.size())
        return nullptr;
    return viewers[static_cast<size_t>(monitor)][0];
}

// Every viewer of the configured monitors, monitor by monitor.
template <class Visit>
void ForEachStudyViewer(const ViewerTable& viewers, Visit&& visit)
{
    for (int32_t m = 0; m < MonitorCount && static_cast<size_t>(m) < viewers.size(); ++m) {
        for (TFORM_MAIN* viewer : viewers[static_cast<size_t>(m)]) {
            if (viewer != nullptr)
                visit(viewer);
        }
    }
}

TQVString StudyModality(TItemData* data)
{
    TQVString modality = data != nullptr ? data->GetModality() : TQVString();
    if (modality.empty() && data != nullptr)
        modality = imagereading::DatasetText(data->GetDataset(), 0x0008, 0x0060);
    return modality;
}

// The busy cursor while a study is laid out, reset on every way out.
class StudyBusyCursor
{
public:
    explicit StudyBusyCursor(TNEWDATAFORM& form) : m_form(form) { itemopen::SetBusyCursor(m_form.OpenCalls, true); }
    ~StudyBusyCursor() { itemopen::SetBusyCursor(m_form.OpenCalls, false); }
    StudyBusyCursor(const StudyBusyCursor&) = delete;
    StudyBusyCursor& operator=(const StudyBusyCursor&) = delete;

private:
    TNEWDATAFORM& m_form;
};

// A selection of key images: no pixel data of its own, nothing to show in a
// viewport.
bool IsKeyObjectSeries(TItemData* data)
{
    return data != nullptr && AnsiUpperCase(data->GetModality()) == "KO";
}

bool IsSkippedStudyChild(TItemData* data)
{
    return studytree::IsReportItem(data) || studytree::IsPDFItem(data) || studytree::IsSRItem(data)
           || studytree::IsPRItem(data) || studytree::IsRTStructItem(data) || studytree::IsRTPlanItem(data)
           || IsKeyObjectSeries(data) || (ScoutHidden && studytree::IsScoutItem(data));
}

// Series of objects made from the patient's images rather than of the
// patient (a segmentation laid over images, a registration, an encapsulated
// document): placed after the image series, so that a study opens on its
// images.
bool IsCompanionObjectSeries(TItemData* data)
{
    const TQVString modality = data != nullptr ? AnsiUpperCase(data->GetModality()) : TQVString();
    return modality == "SEG" || modality == "REG" || modality == "DOC";
}

// The children of a study in the order their series are placed: the image
// series first, each group in the tree's order.
std::vector<TElTreeItem*> SeriesInPlacingOrder(TElTreeItem* study)
{
    std::vector<TElTreeItem*> children;
    for (TElTreeItem* child = study->GetFirstChild(); child != nullptr; child = child->GetNextSibling())
        children.push_back(child);
    std::stable_partition(children.begin(), children.end(),
                          [](TElTreeItem* child) { return !IsCompanionObjectSeries(DataOf(child)); });
    return children;
}

// Whether one of the study item's series is an image series.
bool HoldsImageSeries(TElTreeItem* study)
{
    for (TElTreeItem* child = study->GetFirstChild(); child != nullptr; child = child->GetNextSibling())
        if (itemload::IsImageSeries(DataOf(child)))
            return true;
    return false;
}

} // namespace

bool itemload::IsImageSeries(TItemData* data)
{
    return data != nullptr && !IsSkippedStudyChild(data) && !IsCompanionObjectSeries(data);
}

TElTreeItem* itemload::StudyWithImages(TElTreeItem* study)
{
    if (study == nullptr || HoldsImageSeries(study))
        return study;
    TItemData* data = DataOf(study);
    TElTreeItem* patient = study->Parent();
    const TQVString uid = data != nullptr ? rowvalues::Text(data->GetDataset(), 0x0020, 0x000D) : TQVString();
    if (patient == nullptr || uid.empty())
        return study;
    for (TElTreeItem* other = patient->GetFirstChild(); other != nullptr; other = other->GetNextSibling()) {
        TItemData* otherData = DataOf(other);
        if (other != study && otherData != nullptr && studytree::IsStudyItem(otherData) &&
            rowvalues::Text(otherData->GetDataset(), 0x0020, 0x000D) == uid && HoldsImageSeries(other))
            return other;
    }
    return study;
}

TElTreeItem* itemload::FindMammoPrior(TElTreeItem* study)
{
    if (TElTreeItem* patient = study->Parent()) {
        // Only this patient's studies: another patient's images must never
        // hang beside this study. A study marked prior and opened itself is
        // no prior of its own.
        for (TElTreeItem* other = patient->GetFirstChild(); other != nullptr; other = other->GetNextSibling()) {
            TItemData* data = DataOf(other);
            if (other != study && studytree::IsStudyItem(data) && studytree::IsMammoItem(data) && data->IsPriorStudy())
                return other;
        }
    }
    for (TElTreeItem* other = study->GetNextSibling(); other != nullptr; other = other->GetNextSibling()) {
        if (studytree::IsMammoItem(DataOf(other)))
            return other;
    }
    return nullptr;
}

void TNEWDATAFORM::ImageLoadHandlerPatient(TElTreeItem* item, TFORM_MAIN*, bool)
{
    QV_LOG(QV_LOG_INFO, "ImageLoadHandler patient called");
    if (item == nullptr)
        return;
    itemopen::ShowLoadOverlay(OpenCalls, -1);
    if (AutoExpandOnLoad)
        item->Expand(false);
    Viewports->ClearAllViewports();
    ViewerGrid->SetTileLayoutOnAllViewports(1);

    TElTreeItem* first = item->GetFirstChild();
    if (first != nullptr) {
        if (FirstStudyOnAllMonitors) {
            ImageLoadHandlerStudy(first, nullptr, true);
        } else if (AutoLoadOnlySameModality) {
            const TQVString modality = AnsiLowerCase(StudyModality(DataOf(first)));
            int32_t monitor = 0;
            for (TElTreeItem* study = first; study != nullptr && monitor < MonitorCount;
                 study = study->GetNextSibling()) {
                if (AnsiLowerCase(StudyModality(DataOf(study))) != modality)
                    continue;
                TFORM_MAIN* target = FirstViewerOfMonitor(Context.Viewers, monitor);
                if (target == nullptr)
                    break;
                ImageLoadHandlerStudy(study, target, true);
                ++monitor;
            }
        } else {
            int32_t monitor = 0;
            for (TElTreeItem* study = first; study != nullptr && monitor < MonitorCount;
                 study = study->GetNextSibling(), ++monitor) {
                TFORM_MAIN* target = FirstViewerOfMonitor(Context.Viewers, monitor);
                if (target == nullptr)
                    break;
                ImageLoadHandlerStudy(study, target, true);
            }
        }
    }
    itemopen::RepaintActivePage(OpenCalls);
    itemopen::HideLoadOverlay(OpenCalls);
}

void TNEWDATAFORM::ImageLoadHandlerStudy(TElTreeItem* item, TFORM_MAIN* viewer, bool flag)
{
    QV_LOG(QV_LOG_INFO, "ImageLoadHandler study called");
    TItemData* study = DataOf(item);
    if (study == nullptr)
        return;
    int32_t targetMonitor = -1;

    if (study->IsOffline()) {
        itemopen::ShowOfflineRequestDialog(OpenCalls, item);
        return;
    }
    if (TElTreeItem* first = item->GetFirstChild())
        FetchStudyPresentationStates(first);

    StudyBusyCursor cursor(*this);
    Loader->clearHDOCache();
    itemopen::PreQueryStudyImages(OpenCalls, item);

    if (IsMammoItem(study)) {
        const int32_t mode = itemload::FindMammoPrior(item) != nullptr ? 7 : (MammoNoOverview ? 1 : 0);
        itemopen::ImageLoadHandlerMammo(*this, item, viewer, flag, mode, true);
        return;
    }

    if (AutoExpandOnLoad)
        item->Expand(true);
    Loader->FetchStudyDeviceName(item);
    itemopen::ResetHangingSets(*this, item);

    // Holding Control while opening bypasses the study's hanging protocol.
    if (itemopen::ReadStudyHangings(*this, item) && HangingEnabled) {
        const uint16_t control = itemopen::ControlKeyState(OpenCalls);
        if (control != 0x8000 && control != 0x8001) {
            itemopen::ApplyHangingProtocols(*this, item);
            itemopen::ImageLoadHandlerHanging(*this, item, viewer, flag);
            return;
        }
    }

    itemopen::ShowLoadOverlay(OpenCalls, -1);
    if (AutoExpandOnLoad)
        item->Expand(true);
    if (viewer != nullptr)
        targetMonitor = viewer->MonitorIndex;

    const TQVString modality = AnsiUpperCase(StudyModality(study));
    const int32_t layout = (modality == "MR" || modality == "CT" || modality == "PT") ? VPCTMR : VPOTH;
    if (targetMonitor == -1) {
        Viewports->ClearAllViewports();
        SetLayoutOnMonitors(layout, -1);
        ForEachStudyViewer(Context.Viewers, [](TFORM_MAIN* v) {
            if (v->SeriesSlot != NO_SERIES_SLOT) {
                v->DrawEmptyViewport();
                v->SeriesSlot = NO_SERIES_SLOT;
            }
        });
        ViewerGrid->SetTileLayoutOnAllViewports(1);
    } else {
        Layouts->ClearMonitorViewports(targetMonitor);
        SetLayoutOnMonitors(layout, targetMonitor);
    }

    CurrentStudyItem = item;
    const bool local = !IsNavigatorItem(study);
    bool placed = false;
    // Every viewport shows its first image before the rest of any series is
    // read: the series are placed with their first image, then completed in
    // the same order.
    std::vector<std::unique_ptr<SeriesLoadState>> toComplete;
    for (TElTreeItem* child : SeriesInPlacingOrder(item)) {
        TItemData* data = DataOf(child);
        if (data == nullptr || IsSkippedStudyChild(data))
            continue;
        placed = true;
        TFORM_MAIN* target = ViewerGrid->FindFreeViewport(targetMonitor);
        if (target == nullptr || !ViewerVisible(target))
            break;
        itemopen::SetViewportState(OpenCalls, target->MonitorIndex, target->ViewerNumber, 2);
        if (itemload::BuildImageList(*this, data) == 0) {
            itemload::MarkItemEmpty(child);
            continue;
        }
        data->SetEmpty(0);
        const int32_t slot = GetFreeSeriesSlot();
        target->Loading = true;
        std::unique_ptr<SeriesLoadState> load;
        try {
            load = BeginSerieLoad(target, slot, local, child);
        } catch (...) {
            // The series is left out; the next one is placed.
        }
        if (slot < 0 || slot >= NO_SERIES_SLOT) {
            // Every slot is taken (LoadSerie told the user): nothing more
            // can be placed.
            target->Loading = false;
            break;
        }
        SerieBilder* record = IsSeriesLoaded(slot) ? Context.Store->HasSerieBilder(slot) : nullptr;
        if (record == nullptr) {
            target->Loading = false;
            continue;
        }
        record->ItemData = data;
        record->TreeItem = child;
        itemload::MarkItemLoaded(child);
        // The mini scout is chosen by the series' first image alone, so it
        // comes with it.
        if (IsScoutItem(data)) {
            if (ScoutOrientation4)
                ViewerGrid->SetViewportTileLayout(target, 5);
        } else if (ShowMiniScout) {
            itemload::LoadMiniScout(*this, child, slot, target, local);
        }
        if (load != nullptr)
            toComplete.push_back(std::move(load));
    }
    for (std::unique_ptr<SeriesLoadState>& load : toComplete) {
        try {
            FinishSerieLoad(*load);
        } catch (...) {
            // The series keeps the images it has; the next one is completed.
        }
    }

    // Server series have only been listed: their first image comes now.
    TFORM_MAIN* lastLoaded = nullptr;
    ForEachStudyViewer(Context.Viewers, [&](TFORM_MAIN* v) {
        if (IsSeriesLoaded(v->SeriesSlot) && Context.Store->PeekHDO(v->SeriesSlot, 1) == nullptr) {
            LoadViewportSeries(v);
            lastLoaded = v;
        }
    });
    ForEachStudyViewer(Context.Viewers, [&](TFORM_MAIN* v) {
        if (LoadAllMultiFrames && IsSeriesLoaded(v->SeriesSlot) &&
            itemload::FirstImageHasFrames(Context.Store, v->SeriesSlot))
            v->RequestAllImages();
    });
    if (lastLoaded != nullptr && IsSeriesLoaded(lastLoaded->SeriesSlot)) {
        LastActiveSeries = lastLoaded->SeriesSlot;
        LastActiveImage = 1;
        if (DataChange* first = Context.Store->HasDataChange(lastLoaded->SeriesSlot, 1))
            first->ActiveImage = true;
        ViewerGrid->SelectViewport(lastLoaded, nullptr, true, true);
        lastLoaded->DrawTileFrames();
    }

    itemopen::RepaintActivePage(OpenCalls);
    itemopen::ReportShownStudyToServer(OpenCalls, Context.Viewers, item);
    Viewports->PrefetchShownSeries();
    itemopen::HideLoadOverlay(OpenCalls);

    // A study of reports and documents only shows its first child.
    if (!placed && item->HasChildren())
        ImageLoadHandler(item->GetFirstChild(), FirstViewerOfMonitor(Context.Viewers, 0), true);
}
