// Paging the series of a study over the monitors that show only it, and the
// screens of a study laid out by a hanging protocol.

#include "LayoutTestSupport.h"
#include "SeriesPager.h"
#include "MonitorLayoutEngines.h"

#include "IQVDataset.h"
#include "QVException.h"
#include "QVLog.h"
#include "StartupGlobals.h"
#include "TElTree.h"
#include "TItemData.h"

#include <map>
#include <string>

using layouttest::LayoutFixture;
using layouttest::Record;

namespace {

// Runs the series pager against a tree of studies while the real loading is replaced by callbacks
// that record what was asked for. A paging call starts from a viewer, finds the series item behind
// its slot, and either opens the neighbouring series in the visible viewers or, for a study with
// hanging datasets, requests another set of screens. The load callback puts the item into the
// viewer under a new slot, so Shown can read the outcome back as captions. The shared ItemOpening
// flag blocks paging while an opening runs, so it is reset around each test.
class SeriesPaging : public LayoutFixture
{
protected:
    SeriesPaging() : LayoutFixture(viewertest::FixtureContext::Own) {}

    void SetUp() override
    {
        // The flag outlives a single test, and some tests end with it still true.
        ItemOpening = false;
        form->OnSeriesReleasedCall = [](TItemData*) {};
        // Gives one entry per visible viewer, including viewers that show no series; hidden
        // viewers are left out.
        form->ViewerSeriesSlotsCall = [this](bool) {
            std::vector<int32_t> slots;
            for (const auto& row : Viewers())
                for (TFORM_MAIN* viewer : row)
                    if (viewer != nullptr && ViewerVisible(viewer))
                        slots.push_back(viewer->SeriesSlot);
            return slots;
        };
        // Leads from a slot back to its tree item, which works because showItem stores the item in
        // the record. An unknown slot gives null.
        form->Paging->FindSeriesItemCall = [this](int32_t slot) -> TElTreeItem* {
            const SerieBilder* record = store.HasSerieBilder(slot);
            return record != nullptr ? record->TreeItem : nullptr;
        };
        // Opening a series item gives it a fresh slot of the store.
        form->Paging->PagingLoadCall = [this](TElTreeItem* item, TFORM_MAIN* viewer, bool) {
            // Recorded before the possible throw, so a failed opening is counted too.
            opened.push_back(item);
            if (throwOn == item)
                throw QVException("no images");
            showItem(item, viewer);
        };
        form->Paging->PagingLoadViewportCall = [this](TFORM_MAIN* viewer) { prepared.push_back(viewer); };
        form->Paging->ShowNavigationWindowCall = [this] { ++navigationShown; };
        form->Paging->PagingPrefetchCall = [this] { ++prefetches; };
        // Showing adds the monitor number and hiding adds 100, so one list keeps both calls in
        // order.
        form->OpenCalls.ShowLoadOverlay = [this](int32_t monitor) { overlay.push_back(monitor); };
        form->OpenCalls.HideLoadOverlay = [this] { overlay.push_back(100); };
        // Nothing is laid out here; only the study and the target viewer are kept for the checks.
        form->OpenCalls.ImageLoadHandlerHanging = [this](TElTreeItem* item, TFORM_MAIN* viewer, bool) {
            hangings.push_back({item, viewer});
        };
    }
    void TearDown() override { ItemOpening = false; }

    // A study item with n series items (captions "1" to "n") under one
    // patient.
    TElTreeItem* MakeStudy(int32_t n, const std::string& name = "study")
    {
        TElTreeItem* study = tree.Items().AddChild(nullptr, name);
        auto* studyData = new TItemData(nullptr);
        studyData->SetStudy(1);
        study->Data = studyData;
        // The tree item only points to its data; this list owns it and keeps it alive for the
        // test.
        datas.emplace_back(studyData);
        for (int32_t i = 1; i <= n; ++i) {
            TElTreeItem* series = tree.Items().AddChild(study, std::to_string(i));
            auto* data = new TItemData(nullptr);
            data->SetSeries(1);
            series->Data = data;
            datas.emplace_back(data);
        }
        return study;
    }

    // Loads three images into an unused slot and links slot, tree item and viewer. The slot is new
    // on each call, even for a series shown before, so the first three calls use slots 0, 2 and 4.
    void showItem(TElTreeItem* item, TFORM_MAIN* viewer)
    {
        // Every other slot: the one after a series is its scout companion's.
        const int32_t slot = nextSlot;
        nextSlot += 2;
        LoadSeries(slot, 3);
        SerieBilder* record = store.GetSerieBilder(slot);
        // Both links are needed: TreeItem leads back to the caption and the study, ItemData to the
        // data of the item.
        record->TreeItem = item;
        record->ItemData = static_cast<TItemData*>(item->Data);
        viewer->SeriesSlot = slot;
    }

    // The study's series k (1-based) shown in viewer j of the monitor.
    void Show(TElTreeItem* study, int32_t k, int32_t monitor, int32_t j)
    {
        showItem(study->Child(k - 1), V(monitor, j));
    }

    // The captions of the series the visible viewers of a monitor show
    // ("-" for an empty one).
    std::string Shown(int32_t monitor)
    {
        std::string text;
        for (int32_t j : ShownViewers(monitor)) {
            const SerieBilder* record = store.HasSerieBilder(V(monitor, j)->SeriesSlot);
            // The loaded check comes first, so the record is read only for a loaded slot. Two
            // series in four viewers give "9 10 - -".
            text += (text.empty() ? "" : " ") +
                    (form->IsSeriesLoaded(V(monitor, j)->SeriesSlot) && record->TreeItem != nullptr
                         ? std::string(record->TreeItem->Text())
                         : std::string("-"));
        }
        return text;
    }

    TElTree tree;
    std::vector<std::unique_ptr<TItemData>> datas;
    int32_t nextSlot = 0;
    std::vector<TElTreeItem*> opened;
    std::vector<TFORM_MAIN*> prepared;
    TElTreeItem* throwOn = nullptr;
    int32_t navigationShown = 0;
    int32_t prefetches = 0;
    std::vector<int32_t> overlay;
    std::vector<std::pair<TElTreeItem*, TFORM_MAIN*>> hangings;
};

// One monitor with four visible viewers and a study of ten series, which makes the pages 1 to 4, 5
// to 8 and 9 to 10. The base SetUp runs first so that the callbacks are in place before the
// layout.
class OneMonitorPaging : public SeriesPaging
{
protected:
    void SetUp() override
    {
        SeriesPaging::SetUp();
        SetMonitors({Record(0, 0, 0, 1920, 1080)});
        MakeMonitors();
        form->Layouts->SetMonitorLayout(0, 3);
        study = MakeStudy(10);
    }
    TElTreeItem* study = nullptr;
};

} // namespace

TEST_F(OneMonitorPaging, ForwardPagesFourAtATimeThenShowsTheNavigationWindow)
{
    for (int32_t k = 1; k <= 4; ++k)
        Show(study, k, 0, k - 1);
    ASSERT_EQ(Shown(0), "1 2 3 4");

    form->Paging->ShowNextSeriesPage(V(0, 0));
    EXPECT_EQ(Shown(0), "5 6 7 8");
    // The overlay is requested once with -1 rather than a monitor number, and hidden once at the
    // end.
    EXPECT_EQ(overlay, (std::vector<int32_t>{-1, 100}));
    EXPECT_EQ(prepared.size(), 4u);
    // The last window filled is selected with its image 1 active.
    EXPECT_EQ(form->ViewerGrid->GetActiveViewport(), V(0, 3));
    EXPECT_EQ(LastActiveSeries, V(0, 3)->SeriesSlot);
    EXPECT_EQ(LastActiveImage, 1);
    EXPECT_TRUE(store.GetDataChange(V(0, 3)->SeriesSlot, 1)->ActiveImage);
    EXPECT_FALSE(ItemOpening);

    // Started from the third viewer this time: the page follows from what the monitor shows, not
    // from the viewer passed in.
    form->Paging->ShowNextSeriesPage(V(0, 2));
    // Only two series are left, so the other two viewers are emptied instead of keeping 7 and 8.
    EXPECT_EQ(Shown(0), "9 10 - -");
    EXPECT_EQ(navigationShown, 0);

    // Nothing follows series 10: the page stays as it is and the navigation window appears.
    form->Paging->ShowNextSeriesPage(V(0, 0));
    EXPECT_EQ(Shown(0), "9 10 - -");
    EXPECT_EQ(navigationShown, 1);
    // The prefetch runs after each of the three calls, also the one that found no further page.
    EXPECT_EQ(prefetches, 3);
}

TEST_F(OneMonitorPaging, BackwardStepsBackOnePageAndStopsAtTheFirst)
{
    struct Case {
        int32_t firstShown;
        const char* after;
    };
    // A step back is four series: from 5 it reaches 1, and from 3 it would reach -1 and is held at
    // 1.
    const Case cases[] = {
        {5, "1 2 3 4"},
        {3, "1 2 3 4"},   // the step back stops at the first series
        {1, "1 2 3 4"},   // no page before the first: nothing is loaded
    };
    for (const Case& c : cases) {
        // Releases the series of the previous case, so each case starts from empty viewers.
        form->Layouts->ClearMonitorViewports(0);
        for (int32_t k = 0; k < 4; ++k)
            Show(study, c.firstShown + k, 0, k);
        opened.clear();
        form->Paging->ShowPreviousSeriesPage(V(0, 1));
        EXPECT_EQ(Shown(0), c.after) << c.firstShown;
        // In the last case the captions are the same before and after, so only the count shows
        // that nothing was opened again.
        EXPECT_EQ(opened.size(), c.firstShown == 1 ? 0u : 4u) << c.firstShown;
        EXPECT_FALSE(ItemOpening);
    }
    EXPECT_EQ(navigationShown, 0);
}

TEST_F(OneMonitorPaging, NothingHappensWhileAnOpeningRuns)
{
    for (int32_t k = 1; k <= 4; ++k)
        Show(study, k, 0, k - 1);
    ItemOpening = true;
    form->Paging->ShowNextSeriesPage(V(0, 0));
    form->Paging->ShowPreviousSeriesPage(V(0, 0));
    EXPECT_EQ(Shown(0), "1 2 3 4");
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(prefetches, 0);
    EXPECT_TRUE(overlay.empty());
    // A refused call must not lower the flag, which belongs to the opening still running.
    EXPECT_TRUE(ItemOpening);
}

TEST_F(OneMonitorPaging, TheReconnectStepKeepsARunningOpeningGuarded)
{
    for (int32_t k = 1; k <= 4; ++k)
        Show(study, k, 0, k - 1);
    ItemOpening = true;
    // Even with a server event handler in place and the requested flags reset, the running opening
    // has to keep the pager from loading.
    form->Calls.DispatchServerEvent = [] {};
    form->ResetRequestedFlags();
    form->Paging->ShowNextSeriesPage(V(0, 0));
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(Shown(0), "1 2 3 4");
}

TEST_F(OneMonitorPaging, ALoaderThatThrowsIsLoggedAndPagingGoesOn)
{
    for (int32_t k = 1; k <= 4; ++k)
        Show(study, k, 0, k - 1);
    // Child counts from 0, so index 5 is the item with caption "6".
    throwOn = study->Child(5);   // series 6
    devodirtest::LogCapture log;
    form->Paging->ShowNextSeriesPage(V(0, 0));
    // The throw comes before showItem, so the viewer meant for series 6 stays empty while 7 and 8
    // are still opened. The flag must be down afterwards, or later paging would be blocked.
    EXPECT_EQ(Shown(0), "5 - 7 8");
    EXPECT_EQ(log.count("ImageLoadHandler qv exception: no images"), 1u) << log.text();
    EXPECT_FALSE(ItemOpening);
}

TEST_F(OneMonitorPaging, AWindowWithoutSeriesOrStudyPagesNothing)
{
    form->Paging->ShowNextSeriesPage(V(0, 0));
    form->Paging->ShowNextSeriesPage(nullptr);
    // This series sits at the top of the tree without a study above it, so it has no neighbours to
    // page to.
    TElTreeItem* loose = tree.Items().AddChild(nullptr, "loose");
    auto* data = new TItemData(nullptr);
    data->SetSeries(1);
    loose->Data = data;
    datas.emplace_back(data);
    showItem(loose, V(0, 0));
    form->Paging->ShowNextSeriesPage(V(0, 0));
    EXPECT_TRUE(opened.empty());
    // Having nothing to page is not the same as reaching the end of a study: the navigation window
    // stays away.
    EXPECT_EQ(navigationShown, 0);
}

TEST_F(SeriesPaging, TwoMonitorsOfTheStudyPageTogetherAndAnotherStudyIsLeftAlone)
{
    SetMonitors({Record(0, 0, 0, 1920, 1080), Record(1, 1920, 0, 1920, 1080), Record(2, 3840, 0, 1920, 1080)});
    MakeMonitors();
    for (int32_t m = 0; m < 3; ++m)
        form->Layouts->SetMonitorLayout(m, 3);
    TElTreeItem* study = MakeStudy(12);
    TElTreeItem* other = MakeStudy(2, "other");
    // Fills monitor 0 with series 1 to 4 and monitor 1 with 5 to 8; k = 6, for example, goes to
    // monitor 1, viewer 1.
    for (int32_t k = 1; k <= 8; ++k)
        Show(study, k, (k - 1) / 4, (k - 1) % 4);
    Show(other, 1, 2, 0);
    EXPECT_TRUE(form->Paging->MonitorShowsOnlyStudy(0, study));
    EXPECT_TRUE(form->Paging->MonitorShowsOnlyStudy(1, study));
    EXPECT_FALSE(form->Paging->MonitorShowsOnlyStudy(2, study));

    // The two monitors form one page of eight. Filling begins on monitor 0 although the call came
    // from monitor 1, and the four series left over do not reach monitor 1, which is emptied.
    form->Paging->ShowNextSeriesPage(V(1, 0));
    EXPECT_EQ(Shown(0), "9 10 11 12");
    EXPECT_EQ(Shown(1), "- - - -");
    EXPECT_EQ(Shown(2), "1 - - -");

    // Monitor 1 is empty now but still takes part: the step back from 9 is eight series, so 1 to 8
    // fill both monitors again.
    form->Paging->ShowPreviousSeriesPage(V(0, 0));
    EXPECT_EQ(Shown(0), "1 2 3 4");
    EXPECT_EQ(Shown(1), "5 6 7 8");
    EXPECT_EQ(Shown(2), "1 - - -");

    // A monitor that also shows another study pages nothing forward.
    Show(study, 1, 2, 1);
    opened.clear();
    // Monitor 2 now shows series of two studies, so it belongs to neither and the call ends
    // without a load or the navigation window.
    form->Paging->ShowNextSeriesPage(V(2, 0));
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(navigationShown, 0);
}

TEST_F(SeriesPaging, HangingScreensGoBackOneScreenPerMonitor)
{
    SetMonitors({Record(0, 0, 0, 1920, 1080), Record(1, 1920, 0, 1920, 1080)});
    MakeMonitors();
    form->Layouts->SetMonitorLayout(0, 3);
    form->Layouts->SetMonitorLayout(1, 3);
    TElTreeItem* study = MakeStudy(4);
    auto* data = static_cast<TItemData*>(study->Data);
    // Six entries make six screens. Their content plays no part, since the hanging callback only
    // records.
    for (int i = 0; i < 6; ++i)
        data->HangingDatasets.push_back(nullptr);
    Show(study, 1, 0, 0);
    Show(study, 2, 1, 0);

    struct Case {
        int32_t counter;
        bool forward;
        int32_t counterAfter;
        size_t hangingsApplied;
        int32_t navigation;
    };
    // The counter is the index of the next screen, and two monitors show two screens at a time.
    // Going back subtracts the two shown and two more: 4 - 4 = 0, while 3 - 4 is held at 0.
    // Forward from 4 leaves the counter at 4, because the recording callback does not advance it;
    // 6 equals the number of screens, so nothing is left.
    const Case cases[] = {
        {4, false, 0, 1, 0},   // back from screens 2 and 3 to screens 0 and 1
        {2, false, 2, 0, 0},   // the first screens are shown
        {3, false, 0, 1, 0},   // not a whole step back: the first screens
        {4, true, 4, 1, 0},
        {6, true, 6, 0, 1},    // past the last screen
    };
    for (const Case& c : cases) {
        data->NextHanging = c.counter;
        hangings.clear();
        navigationShown = 0;
        if (c.forward)
            form->Paging->ShowNextSeriesPage(V(0, 0));
        else
            form->Paging->ShowPreviousSeriesPage(V(0, 0));
        EXPECT_EQ(data->NextHanging, c.counterAfter) << c.counter;
        // Stops here on a mismatch, before the first entry is read below.
        ASSERT_EQ(hangings.size(), c.hangingsApplied) << c.counter;
        EXPECT_EQ(navigationShown, c.navigation) << c.counter;
        if (!hangings.empty()) {
            EXPECT_EQ(hangings[0].first, study);
            // Both monitors show the study: every monitor is laid out again.
            EXPECT_EQ(hangings[0].second, nullptr);
        }
    }
}

TEST_F(SeriesPaging, AHangingOnOneMonitorIsAppliedToThatMonitorOnly)
{
    SetMonitors({Record(0, 0, 0, 1920, 1080), Record(1, 1920, 0, 1920, 1080)});
    MakeMonitors();
    form->Layouts->SetMonitorLayout(0, 3);
    form->Layouts->SetMonitorLayout(1, 3);
    TElTreeItem* study = MakeStudy(2);
    TElTreeItem* other = MakeStudy(1, "other");
    auto* data = static_cast<TItemData*>(study->Data);
    data->HangingDatasets.push_back(nullptr);
    data->HangingDatasets.push_back(nullptr);
    // The study is on monitor 1 only, while monitor 0 shows another one, so just one monitor may
    // be laid out again.
    Show(study, 1, 1, 2);
    Show(other, 1, 0, 0);
    form->Paging->ShowNextSeriesPage(V(1, 2));
    ASSERT_EQ(hangings.size(), 1u);
    // The target is the first viewer of the monitor, not the V(1, 2) the call started from; null
    // would mean all monitors.
    EXPECT_EQ(hangings[0].second, V(1, 0));
}
