// The hanging protocols of a study as the controller form runs them: their
// reading from the server into the hanging manager, the matcher's steps
// (HangingMatching.h), and the display of the sets on the monitors (a set's
// viewport layout, tile layouts, placed series and their Options).

#include "ControllerGlobals.h"
#include "HangingMatching.h"
#include "HangingQueries.h"
#include "HangingRecord.h"
#include "HangingViewportOptions.h"
#include "ImageLoadHandlerSupport.h"
#include "ImageStoreRecords.h"
#include "IQVDataset.h"
#include "ItemOpenCalls.h"
#include "QVDicomDataset.h"
#include "QVLog.h"
#include "QVTextHelpers.h"
#include "RowValues.h"
#include "SettingsGlobals.h"
#include "TDataMan.h"
#include "TElPageControl.h"
#include "TElTree.h"
#include "TFORM_MAIN.h"
#include "THangings.h"
#include "TItemData.h"
#include "TNEWDATAFORM.h"
#include "MonitorLayoutEngines.h"
#include "ViewportServices.h"
#include "TzComboBox.h"

#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace {

// The busy cursor from its start, and the loading overlay, until the
// hanging display ends, however it ends.
class HangingLoadScope
{
public:
    // Only the cursor is set here. The caller has already shown the overlay, so the destructor has
    // two things to undo where the constructor did one.
    explicit HangingLoadScope(TNEWDATAFORM& form) : m_form(form) { itemopen::SetBusyCursor(m_form.OpenCalls, true); }
    ~HangingLoadScope()
    {
        itemopen::SetBusyCursor(m_form.OpenCalls, false);
        itemopen::HideLoadOverlay(m_form.OpenCalls);
    }
    // A copy would run the destructor a second time and take the cursor and the overlay away while
    // the display is still being built.
    HangingLoadScope(const HangingLoadScope&) = delete;
    HangingLoadScope& operator=(const HangingLoadScope&) = delete;

private:
    TNEWDATAFORM& m_form;
};

// The monitor counts from 0 and the viewport from 1: monitor 0 with viewport 1 gives
// viewers[0][0], and viewport 0 gives null. The result can also be null for a position in range
// whose table entry is empty, so callers test it either way.
TFORM_MAIN* HangingViewer(const ViewerTable& viewers, int32_t monitor, int32_t viewport)
{
    if (monitor < 0 || static_cast<size_t>(monitor) >= viewers.size() || viewport < 1
        || static_cast<size_t>(viewport) > ViewportsPerMonitor)
        return nullptr;
    return viewers[static_cast<size_t>(monitor)][static_cast<size_t>(viewport - 1)];
}

} // namespace

// Narrows down in three steps, modality, study description and device, where each request carries
// the choices made before it. True means that all three were found and the rows of the device were
// read. False can come from any step, and by then the lists and layout pages of the previous study
// are already gone, unless there was no hanging manager at all.
bool TNEWDATAFORM::ReadStudyHangings(TElTreeItem* studyItem)
{
    if (Hangings == nullptr)
        return false;
    Hangings->zcMod->clear();
    Hangings->zcStudy->clear();
    Hangings->zcDev->clear();
    Hangings->ClearLayoutPages();
    Hangings->AddBlankPage();
    TItemData* data = studyItem != nullptr ? itemload::DataOf(studyItem) : nullptr;
    if (!IsStudyItem(data))
        return false;
    const TQVString modality = GetModality(data);
    const TQVString description = GetStudyDescriptionText(data);
    const TQVString device = GetDeviceName(data);

    queryIODHanging_Modality();
    // The query has to come first: the list was emptied above, so a search before it would find
    // nothing.
    const int32_t modalityIndex = Hangings->zcMod->IndexOf(modality);
    if (modalityIndex < 0)
        return false;
    Hangings->zcMod->SetItemIndex(modalityIndex);

    QVDicomDataset studyRequest;
    // The request takes the text of the entry just selected, so SetItemIndex must run before this
    // line.
    rowvalues::Put(&studyRequest, 0x9913, 0x1082, Hangings->zcMod->Text());
    queryIODHanging_Study(&studyRequest);
    const int32_t descriptionIndex = Hangings->zcStudy->IndexOf(description);
    if (descriptionIndex < 0)
        return false;
    Hangings->zcStudy->SetItemIndex(descriptionIndex);

    QVDicomDataset deviceRequest;
    rowvalues::Put(&deviceRequest, 0x9913, 0x1082, Hangings->zcMod->Text());
    rowvalues::Put(&deviceRequest, 0x9913, 0x1083, Hangings->zcStudy->Text());
    queryIODHanging_Device(&deviceRequest);
    int32_t deviceIndex = Hangings->zcDev->IndexOf(device);
    // A device without an entry of its own falls back to the entry for all devices. Only when that
    // one is missing too does the reading fail.
    if (deviceIndex < 0)
        deviceIndex = Hangings->zcDev->IndexOf("Alle Geräte");
    if (deviceIndex < 0)
        return false;
    Hangings->zcDev->SetItemIndex(deviceIndex);

    // Choosing from code runs no change handler: the rows are read here.
    Hangings->zcDevChange();
    return true;
}

void TNEWDATAFORM::ResetHangingSets(TElTreeItem* studyItem)
{
    ::ResetHangingSets(studyItem);
}

void TNEWDATAFORM::ApplyHangingProtocols(TElTreeItem* studyItem)
{
    ::ApplyHangingProtocols(studyItem, [this](TItemData* data) { return GetSeriesCaption(data); });
}

// Without a viewer the monitors take the next sets in turn; with one, only that viewer's monitor
// takes the next set. With two monitors, three sets and NextHanging at 0, a call without a viewer
// shows sets 0 and 1 and leaves the index at 2. A following call with a viewer shows set 2 on its
// monitor and leaves it at 3, after which no set is left.
void TNEWDATAFORM::ImageLoadHandlerHanging(TElTreeItem* item, TFORM_MAIN* viewer, bool)
{
    QV_LOG(QV_LOG_INFO, "ImageLoadHandler hanging called");
    TItemData* study = itemload::DataOf(item);
    // Tested before the overlay is shown, because from there on only the scope object takes it
    // down again.
    if (study == nullptr)
        return;
    itemopen::ShowLoadOverlay(OpenCalls, -1);
    // The overlay and the busy cursor go on every way out, an exception
    // from loading a series included (it still reaches the caller).
    HangingLoadScope scope(*this);
    if (AutoExpandOnLoad)
        item->Expand(true);

    // The set at the study's index, which moves on past it; none when the
    // list ends there.
    auto nextSet = [study]() -> IQVDataset* {
        // At the end of the list the index stays where it is, so further calls keep returning null
        // until something else sets it back.
        if (study->NextHanging < 0 || study->NextHanging >= static_cast<int32_t>(study->HangingDatasets.size()))
            return nullptr;
        auto it = study->HangingDatasets.begin();
        std::advance(it, study->NextHanging);
        ++study->NextHanging;
        return *it;
    };
    if (viewer == nullptr) {
        Viewports->ClearAllViewports();
        // Print pages keep their viewers, as the clearing keeps them.
        for (int32_t m = 0; m < MonitorCount && static_cast<size_t>(m) < Context.Viewers.size(); ++m)
            for (TFORM_MAIN* window : Context.Viewers[static_cast<size_t>(m)])
                if (window != nullptr && window->SeriesSlot != NO_SERIES_SLOT) {
                    window->DrawEmptyViewport();
                    // The load loop further down goes by the slot. A slot left over from the
                    // previous study would have that series loaded again.
                    window->SeriesSlot = NO_SERIES_SLOT;
                }
        // Monitor 0 takes the first set. When there are fewer sets than monitors, the remaining
        // monitors stay cleared.
        for (int32_t m = 0; m < MonitorCount; ++m)
            if (IQVDataset* set = nextSet())
                ApplyHangingSetToMonitor(item, m, set);
    } else {
        const int32_t monitor = viewer->MonitorIndex;
        // The other monitors keep what they show; only this one is emptied for the next set.
        Layouts->ClearMonitorViewports(monitor);
        if (IQVDataset* set = nextSet())
            ApplyHangingSetToMonitor(item, monitor, set);
    }

    // Image 1 of every placed series that is not in memory yet.
    TFORM_MAIN* last = nullptr;
    for (int32_t m = 0; m < MonitorCount && static_cast<size_t>(m) < Context.Viewers.size(); ++m)
        for (TFORM_MAIN* window : Context.Viewers[static_cast<size_t>(m)])
            if (window != nullptr && window->SeriesSlot != NO_SERIES_SLOT && Context.Store != nullptr
                && Context.Store->PeekHDO(window->SeriesSlot, 1) == nullptr) {
                LoadViewportSeries(window);
                // This is the last viewport that needed loading, not the last one placed. If image
                // 1 of every placed series is in memory already, it stays null and no viewport is
                // selected below.
                last = window;
            }
    // The slot is tested again because the load ran in between. The store needs no test, as last
    // is only set where it was not null.
    if (last != nullptr && last->SeriesSlot != NO_SERIES_SLOT) {
        if (DataChange* first = Context.Store->GetDataChange(last->SeriesSlot, 1))
            first->ActiveImage = true;
        ViewerGrid->SelectViewport(last, nullptr, true, true);
        last->DrawTileFrames();
    }
    itemopen::RepaintActivePage(OpenCalls);
    itemopen::ReportShownStudyToServer(OpenCalls, Context.Viewers, item);
    Viewports->PrefetchShownSeries();
}

bool TNEWDATAFORM::HasOptionBits(int32_t bits, int32_t options)
{
    // The leading :: reaches the free function. Without it the method would call itself without
    // end; the same holds for the other forwarding methods here.
    return ::HasOptionBits(bits, options);
}

// The order is monitor layout, tile layouts, series, Options. All tiles are laid out before the
// first series goes in, and Options are set on a viewport only once it holds a series.
void TNEWDATAFORM::ApplyHangingSetToMonitor(TElTreeItem* studyItem, int32_t monitor, IQVDataset* hangingSet)
{
    QV_LOG(QV_LOG_INFO, "ImageLoadHandler hanging monitor called");
    if (studyItem == nullptr || hangingSet == nullptr)
        return;
    Layouts->SetMonitorLayout(monitor, ReadMonitorLayout(*hangingSet, 1));
    // Every viewport of the set, those the layout hides too.
    for (int32_t m = 1; m <= HangingViewportCount; ++m)
        if (TFORM_MAIN* viewer = HangingViewer(Context.Viewers, monitor, m))
            viewer->LayoutTiles(ReadTileLayout(*hangingSet, 1, m));
    for (int32_t m = 1; m <= HangingViewportCount; ++m) {
        const std::optional<int32_t> index = ReadPlacedSeries(*hangingSet, m);
        TFORM_MAIN* viewer = HangingViewer(Context.Viewers, monitor, m);
        // An index that names no child of the study leaves the viewport open.
        TElTreeItem* child = index ? studyItem->Child(*index) : nullptr;
        // Goes on to the next viewport instead of ending, since a gap in the set says nothing
        // about the viewports after it.
        if (child == nullptr || viewer == nullptr)
            continue;
        itemopen::ImageLoadHandlerSeries(*this, child, viewer, false);
        // A load that left the viewport without a series gives the Options nothing to act on.
        if (viewer->SeriesSlot != NO_SERIES_SLOT)
            ApplyViewportOptions(viewer, ReadViewportOptions(*hangingSet, 1, m));
    }
    // Done once after the loop, when every viewport has its series and Options, rather than after
    // each one.
    ViewerGrid->RepaintSyncedViewports();
}

void TNEWDATAFORM::ApplyViewportOptions(TFORM_MAIN* viewer, int32_t options)
{
    ::ApplyViewportOptions(viewer, options);
}

// ---- the matcher's steps -------------------------------------------------------------

int32_t TNEWDATAFORM::CountUnplacedSeries(TElTreeItem* studyItem)
{
    return ::CountUnplacedSeries(studyItem);
}

void TNEWDATAFORM::PlaceSeriesByRule(TElTreeItem* studyItem, TElTreeItem* seriesItem, int32_t childIndex)
{
    ::PlaceSeriesByRule(studyItem, seriesItem, childIndex,
                        [this](TItemData* data) { return GetSeriesCaption(data); });
}

bool TNEWDATAFORM::SeriesMatchesViewportRule(IQVDataset* hangingSet, TElTreeItem* seriesItem, int32_t viewport)
{
    return ::SeriesMatchesViewportRule(hangingSet, seriesItem, viewport,
                                       [this](TItemData* data) { return GetSeriesCaption(data); });
}

void TNEWDATAFORM::PlaceSeriesInEmptyViewport(TElTreeItem* studyItem, TElTreeItem* seriesItem, int32_t childIndex)
{
    ::PlaceSeriesInEmptyViewport(studyItem, seriesItem, childIndex);
}

void TNEWDATAFORM::RemoveEmptyHangingSets(TElTreeItem* studyItem)
{
    ::RemoveEmptyHangingSets(studyItem);
}
