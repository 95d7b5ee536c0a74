// Paging through the series of a study over every monitor that shows only
// that study, or through the screens of its hanging protocol. GUI thread
// only; the loading steps process messages, and ItemOpening keeps a second
// paging (and prefetching) from starting meanwhile.

#include "SeriesPager.h"

#include "ControllerGlobals.h"
#include "GuardedImageLoad.h"
#include "ImageLoadHandlerSupport.h"
#include "ImageStoreRecords.h"
#include "ImageStoreState.h"
#include "ItemOpenCalls.h"
#include "MonitorLayouts.h"
#include "QVLog.h"
#include "SettingsGlobals.h"
#include "StartupGlobals.h"
#include "TDataMan.h"
#include "TElTree.h"
#include "TFORM_MAIN.h"
#include "TItemData.h"
#include "TNavigationForm.h"
#include "TNEWDATAFORM.h"
#include "MonitorLayoutEngines.h"
#include "ViewportServices.h"
#include "WindowPlacement.h"

#include <vector>

namespace {

// Answers a request to page forward or back from one viewer window. The window's series slot leads
// to its series item, that item's parent is the study, and the study's HangingDatasets decide
// between stepping through hanging screens and filling viewers with plain series. Both ways use
// MonitorShowsOnlyStudy to pick the monitors that may be overwritten. They share the form's viewer
// table, the study's NextHanging and the global ItemOpening, which makes a new request return at
// once while set. Function members of the pager, where set, replace the real loading, lookup,
// navigation window and prefetch calls.
int32_t monitorsInUse(const ViewerTable& viewers)
{
    // Callers index the viewer table with every number below this result, so it is capped at the
    // table's size: a MonitorCount of 4 with 2 rows gives 2.
    return std::clamp(MonitorCount, 0, static_cast<int32_t>(viewers.size()));
}

// The row of the viewer table holding the window; -1 when none does.
int32_t monitorRowOf(const ViewerTable& viewers, const TFORM_MAIN* viewer)
{
    for (size_t m = 0; m < viewers.size(); ++m) {
        for (const TFORM_MAIN* other : viewers[m]) {
            if (other == viewer)
                return static_cast<int32_t>(m);
        }
    }
    return -1;
}

// The navigator item of a loaded series.
TElTreeItem* seriesItemOf(TNEWDATAFORM& form, int32_t series)
{
    // Reads the pager through the form, so form.Paging must already be set when a paging starts.
    const SeriesPager& paging = *form.Paging;
    return paging.FindSeriesItemCall ? paging.FindSeriesItemCall(series) : form.FindSeriesItemInNavigator(series);
}

} // namespace

// Keeps only a reference: the form must outlive the pager.
SeriesPager::SeriesPager(TNEWDATAFORM& form) : m_form(form) {}

bool SeriesPager::MonitorShowsOnlyStudy(int32_t monitor, TElTreeItem* studyItem)
{
    const ViewerTable& viewers = m_form.Context.Viewers;
    // The number is checked before it is used as an index; one outside the table answers false.
    if (monitor < 0 || static_cast<size_t>(monitor) >= viewers.size())
        return false;
    for (TFORM_MAIN* viewer : viewers[static_cast<size_t>(monitor)]) {
        // Hidden windows and windows without a loaded series do not count against the monitor, so
        // one with nothing open answers true.
        if (viewer == nullptr || !ViewerVisible(viewer) || !m_form.IsSeriesLoaded(viewer->SeriesSlot))
            continue;
        TElTreeItem* item = seriesItemOf(m_form, viewer->SeriesSlot);
        if (item != nullptr && item->Parent() != nullptr && item->Parent() != studyItem)
            return false;
    }
    return true;
}

namespace {

// What both directions start from: the window's study item and monitor row.
struct PagingStart {
    TElTreeItem* Study = nullptr;
    int32_t Monitor = -1;
};

// The fields of start are complete only when this returns true; Study may already be set on a
// false return.
bool pagingStart(TNEWDATAFORM& form, TFORM_MAIN* viewer, PagingStart& start)
{
    if (ItemOpening || viewer == nullptr || !form.IsSeriesLoaded(viewer->SeriesSlot))
        return false;
    TElTreeItem* item = seriesItemOf(form, viewer->SeriesSlot);
    if (item == nullptr || item->Parent() == nullptr)
        return false;
    start.Study = item->Parent();
    start.Monitor = monitorRowOf(form.Context.Viewers, viewer);
    // A window missing from the viewer table ends the paging here, because Monitor is later used
    // as an index into it.
    return start.Monitor >= 0;
}

void showNavigationWindow(TNEWDATAFORM& form)
{
    if (form.Paging->ShowNavigationWindowCall) {
        form.Paging->ShowNavigationWindowCall();
        return;
    }
    if (NavigationForm == nullptr)
        return;
    PlaceOnMonitor(NavigationForm, 0);
    NavigationForm->Show();
}

// The hanging protocol's screens: forward applies the next ones (or shows the
// navigation window after the last), backward goes back one screen per
// monitor showing the study.
void pageHanging(TNEWDATAFORM& form, const PagingStart& start, TItemData& study, bool forward)
{
    if (!form.Paging->MonitorShowsOnlyStudy(start.Monitor, start.Study))
        return;
    std::vector<int32_t> others;
    for (int32_t m = 0; m < monitorsInUse(form.Context.Viewers); ++m) {
        if (m != start.Monitor && form.Paging->MonitorShowsOnlyStudy(m, start.Study))
            others.push_back(m);
    }
    // The starting monitor plus the others on this study: the number of hanging screens taken as
    // visible together.
    const int32_t showing = 1 + static_cast<int32_t>(others.size());
    if (forward) {
        // NextHanging is the index of the next screen to apply, so with 3 screens a value of 3
        // means none is left.
        if (study.NextHanging >= static_cast<int32_t>(study.HangingDatasets.size())) {
            showNavigationWindow(form);
            return;
        }
    } else {
        const int32_t previous = study.NextHanging - showing;
        // One step of `showing` returns to the start of the visible screens, a second to the start
        // of those before. With 2 monitors, NextHanging 4 gives 0. NextHanging 3 gives -1, raised
        // to 0 because previous is 1. NextHanging 2 gives previous 0 and counter -2, so the first
        // screens are already up and nothing happens.
        int32_t counter = study.NextHanging - 2 * showing;
        if (counter < 0 && previous != 0)
            counter = 0;
        if (counter < 0)
            return;
        study.NextHanging = counter;
    }
    // Element 0 exists because the starting window was found in this row. When other monitors take
    // part, null is passed instead.
    TFORM_MAIN* firstViewer = others.empty() ? form.Context.Viewers[static_cast<size_t>(start.Monitor)][0] : nullptr;
    RunGuardedImageLoad([&] { itemopen::ImageLoadHandlerHanging(form, start.Study, firstViewer, false); });
}

void loadIntoViewer(TNEWDATAFORM& form, TElTreeItem* item, TFORM_MAIN* viewer)
{
    if (form.Paging->PagingLoadCall)
        form.Paging->PagingLoadCall(item, viewer, false);
    else
        form.ImageLoadHandler(item, viewer, false);
}

void loadViewportSeries(TNEWDATAFORM& form, TFORM_MAIN* viewer)
{
    if (form.Paging->PagingLoadViewportCall)
        form.Paging->PagingLoadViewportCall(viewer);
    else
        form.LoadViewportSeries(viewer);
}

// The plain series of the study, a page of visible viewers at a time.
void pageSeries(TNEWDATAFORM& form, const PagingStart& start, bool forward)
{
    TElTreeItem* study = start.Study;
    std::vector<int32_t> monitors;
    for (int32_t m = 0; m < monitorsInUse(form.Context.Viewers); ++m) {
        if (form.Paging->MonitorShowsOnlyStudy(m, study))
            monitors.push_back(m);
    }
    if (forward && !form.Paging->MonitorShowsOnlyStudy(start.Monitor, study))
        return;

    auto shown = [&](TElTreeItem* item) { return form.IsItemShown(itemload::DataOf(item)); };
    // A null item counts as no series, so a study without children gives no page.
    auto isSeries = [&](TElTreeItem* item) { return item != nullptr && form.IsSeriesItem(itemload::DataOf(item)); };

    TElTreeItem* current = nullptr;
    bool page = false;
    if (forward) {
        // Searches from the end for the first item after the last shown one. With series 1 to 3 of
        // 6 shown, it starts at 6 and walks back to 4, where the page begins. If the last series
        // is itself shown, there is no next page.
        current = study->GetLastChild();
        if (current != nullptr && !isSeries(current))
            current = current->GetPrevSibling();
        page = isSeries(current) && !shown(current);
        if (page) {
            while (TElTreeItem* previous = current->GetPrevSibling()) {
                if (shown(previous))
                    break;
                current = previous;
            }
        }
    } else {
        current = study->GetFirstChild();
        if (current == nullptr)
            return;
        // Mirrors the forward search: a first series already on screen means there is no earlier
        // page.
        page = isSeries(current) && !shown(current);
        if (page) {
            while (TElTreeItem* next = current->GetNextSibling()) {
                if (shown(next))
                    break;
                current = next;
            }
            int32_t visible = 0;
            for (int32_t m : monitors) {
                for (TFORM_MAIN* viewer : form.Context.Viewers[static_cast<size_t>(m)])
                    visible += viewer != nullptr && ViewerVisible(viewer) ? 1 : 0;
            }
            // current is the last item before the shown ones; stepping back one less than the
            // visible windows makes the page end with it. With items 6 to 8 shown and 4 windows, 5
            // becomes 2 and the page is 2 to 5. Near the start it stops at the first item, so the
            // page may run on into items shown before.
            for (int32_t k = 1; k < visible; ++k) {
                TElTreeItem* previous = current->GetPrevSibling();
                if (previous == nullptr)
                    break;
                current = previous;
            }
        }
    }

    std::vector<TFORM_MAIN*> filled;
    if (!page) {
        if (forward)
            showNavigationWindow(form);
    } else {
        itemopen::ShowLoadOverlay(form.OpenCalls, -1);
        // Clearing waits until the start item is chosen, since that choice depends on which items
        // are shown.
        for (int32_t m : monitors)
            form.Layouts->ClearMonitorViewports(m);
        for (int32_t m : monitors) {
            form.Layouts->ClearMonitorViewports(m);
            ItemOpening = true;
            for (TFORM_MAIN* viewer : form.Context.Viewers[static_cast<size_t>(m)]) {
                // Leaves only this monitor's windows; the remaining monitors are still cleared.
                if (current == nullptr)
                    break;
                if (viewer == nullptr || !ViewerVisible(viewer))
                    continue;
                // An item that is no series still uses up the window.
                if (isSeries(current)) {
                    TElTreeItem* item = current;
                    RunGuardedImageLoad([&] { loadIntoViewer(form, item, viewer); });
                    filled.push_back(viewer);
                }
                current = current->GetNextSibling();
            }
        }
    }

    // A second pass: first images are loaded only after every window of the page has been given
    // its series.
    for (TFORM_MAIN* viewer : filled)
        RunGuardedImageLoad([&] { loadViewportSeries(form, viewer); });
    // The last filled window becomes the active one, at image 1, unless it ended up without a
    // series slot.
    if (!filled.empty() && filled.back()->SeriesSlot != NO_SERIES_SLOT) {
        TFORM_MAIN* last = filled.back();
        LastActiveSeries = last->SeriesSlot;
        LastActiveImage = 1;
        if (form.IsImageLoaded(last->SeriesSlot, 1))
            form.Context.Store->GetDataChange(last->SeriesSlot, 1)->ActiveImage = true;
        form.ViewerGrid->SelectViewport(last, nullptr, true, true);
        last->DrawTileFrames();
    }
    if (form.Paging->PagingPrefetchCall)
        form.Paging->PagingPrefetchCall();
    else
        form.Viewports->PrefetchShownSeries();
    // Reached with or without a page; the early returns above come before the flag is set, so they
    // need no reset.
    ItemOpening = false;
    itemopen::HideLoadOverlay(form.OpenCalls);
}

void pageStudy(TNEWDATAFORM& form, TFORM_MAIN* viewer, bool forward)
{
    PagingStart start;
    if (!pagingStart(form, viewer, start))
        return;
    TItemData* study = itemload::DataOf(start.Study);
    // A study item without a record is paged as plain series too.
    if (study != nullptr && !study->HangingDatasets.empty())
        pageHanging(form, start, *study, forward);
    else
        pageSeries(form, start, forward);
}

} // namespace

void SeriesPager::ShowNextSeriesPage(TFORM_MAIN* viewer)
{
    pageStudy(m_form, viewer, true);
}

void SeriesPager::ShowPreviousSeriesPage(TFORM_MAIN* viewer)
{
    pageStudy(m_form, viewer, false);
}
