// The selected viewport: the active image from the scroll position and the
// tile, the walk of GetActiveViewport and the tile layout operations.

#include "LayoutTestSupport.h"
#include "MonitorLayoutEngines.h"

#include "QVLog.h"
#include "TElTree.h"
#include "TImage.h"
#include "TItemData.h"
#include "TNEWPANELFORM.h"
#include "ViewerControllerCalls.h"

#include <stdexcept>

using layouttest::LayoutFixture;
using layouttest::Record;

namespace {

// Drives the viewer grid and the monitor layouts of a test form and checks which viewer ends up
// selected. SetUp places two monitors side by side and gives both a layout with four visible
// viewers, so higher viewer numbers serve as hidden ones. Tests then select a viewer, which also
// rewrites the shared LastActiveSeries and LastActiveImage and the ActiveImage marks in the store,
// and read the result back through GetActiveViewport. That query can itself clear a flag, so the
// order of checks matters. Later tests cover tile layouts, nested and failing layouts, the release
// of series and the side panel trees.
class SelectedViewport : public LayoutFixture
{
protected:
    SelectedViewport() : LayoutFixture(viewertest::FixtureContext::Own) {}

    void SetUp() override
    {
        SetMonitors({Record(0, 0, 0, 1920, 1080), Record(1, 1920, 0, 1920, 1080)});
        MakeMonitors();
        // Layout 3 shows viewers 0 to 3. Each layout ends by selecting a viewer, so the order
        // counts: with monitor 1 laid out last, V(1, 0) holds the selection when a test begins.
        form->Layouts->SetMonitorLayout(0, 3);
        form->Layouts->SetMonitorLayout(1, 3);
    }

    // Viewer 1 of monitor 0 shows the series in a 2 x 2 tile grid, scrolled
    // to the position.
    TFORM_MAIN* TwoColumnViewer(int32_t slot, int32_t position)
    {
        TFORM_MAIN* viewer = V(0, 1);
        viewer->SeriesSlot = slot;
        viewer->TileLayoutCode = 5;
        // The tiles have to be laid out before a test asks FindTile for one; tile 3 needs the 2 x
        // 2 grid.
        viewer->LayoutTiles(5);
        // The range comes first so that the position, at most 4 in these tests, lies inside it
        // when it is set.
        viewer->ScrollBar1->SetRange(0, 10);
        viewer->ScrollBar1->SetPosition(position);
        return viewer;
    }
};

} // namespace

TEST_F(SelectedViewport, ActiveImageIsPositionTimesColumnsPlusTile)
{
    LoadSeries(4, 20);
    TFORM_MAIN* viewer = TwoColumnViewer(4, 4);
    TImage* tile3 = viewer->FindTile(3);
    ASSERT_NE(tile3, nullptr);

    form->ViewerGrid->SelectViewport(viewer, tile3, true, true);
    EXPECT_EQ(LastActiveSeries, 4);
    // Position 4 times 2 columns plus tile 3 gives image 11, inside the 20 loaded.
    EXPECT_EQ(LastActiveImage, 11);
    EXPECT_TRUE(store.GetDataChange(4, 11)->ActiveImage);
    EXPECT_TRUE(viewer->Selected);
    EXPECT_EQ(form->ViewerGrid->GetActiveViewport(), viewer);
    // Exactly one viewer of all monitors carries the selection.
    int32_t selected = 0;
    // The loop takes in the hidden viewers as well, because a stale flag on one of them would be a
    // second selection.
    for (int32_t m = 0; m < 2; ++m)
        for (int32_t j = 0; j < 16; ++j)
            selected += V(m, j)->Selected ? 1 : 0;
    EXPECT_EQ(selected, 1);

    // Without a tile the first tile counts.
    form->ViewerGrid->SelectViewport(viewer, nullptr, false, false);
    // A null tile counts as tile 1: 4 * 2 + 1 = 9. The mark has to move along, so image 11 loses
    // it.
    EXPECT_EQ(LastActiveImage, 9);
    EXPECT_FALSE(store.GetDataChange(4, 11)->ActiveImage);
    EXPECT_TRUE(store.GetDataChange(4, 9)->ActiveImage);
}

TEST_F(SelectedViewport, PastTheSeriesEndTheActiveSeriesAndImageBecomeMinusOne)
{
    // Ten images are one too few: position 4 and tile 3 again point to image 11.
    LoadSeries(4, 10);
    TFORM_MAIN* viewer = TwoColumnViewer(4, 4);
    // Values other than -1 are set beforehand, so the checks show that the selection really
    // overwrote them.
    LastActiveSeries = 7;
    LastActiveImage = 3;
    form->ViewerGrid->SelectViewport(viewer, viewer->FindTile(3), false, false);
    EXPECT_EQ(LastActiveSeries, -1);
    EXPECT_EQ(LastActiveImage, -1);
    // The viewer is selected even though no image could be made active.
    EXPECT_TRUE(viewer->Selected);
    for (int32_t i = 1; i <= 10; ++i)
        EXPECT_FALSE(store.GetDataChange(4, i)->ActiveImage) << i;
}

TEST_F(SelectedViewport, AViewerWithoutALoadedSeriesKeepsTheActiveValues)
{
    LastActiveSeries = 7;
    LastActiveImage = 3;
    // V(1, 2) has no series, which differs from a position past the end: the old pair 7 and 3
    // stays instead of turning into -1, while the selection still moves.
    form->ViewerGrid->SelectViewport(V(1, 2), nullptr, false, false);
    EXPECT_EQ(LastActiveSeries, 7);
    EXPECT_EQ(LastActiveImage, 3);
    EXPECT_EQ(form->ViewerGrid->GetActiveViewport(), V(1, 2));
    // The viewer the last layout selected lost the flag.
    EXPECT_FALSE(V(1, 0)->Selected);
}

TEST_F(SelectedViewport, SomethingOtherThanAViewerIsIgnored)
{
    form->ViewerGrid->SelectViewport(V(0, 3), nullptr, false, false);
    // Neither a foreign QObject nor null may disturb the selection made just before.
    QObject other;
    form->ViewerGrid->SelectViewport(&other, nullptr, false, false);
    form->ViewerGrid->SelectViewport(nullptr, nullptr, false, false);
    EXPECT_EQ(form->ViewerGrid->GetActiveViewport(), V(0, 3));
}

TEST_F(SelectedViewport, AHiddenSelectedViewerIsDroppedByGetActiveViewport)
{
    form->ViewerGrid->SelectViewport(V(0, 2), nullptr, false, false);
    V(0, 2)->Hide();
    // The query has a side effect: meeting a selected but hidden viewer, it clears the flag. The
    // flag is therefore checked after the call.
    EXPECT_EQ(form->ViewerGrid->GetActiveViewport(), nullptr);
    EXPECT_FALSE(V(0, 2)->Selected);
}

TEST_F(SelectedViewport, ALayoutThatHidesTheSelectedViewerLeavesItUnselected)
{
    form->ViewerGrid->SelectViewport(V(1, 3), nullptr, false, false);
    // With this flag down, a leftover selection on monitor 0 cannot be what GetActiveViewport
    // finds at the end.
    V(0, 0)->Selected = false;
    // Monitor 1 goes to 1 x 2: viewer 3 is hidden, the first viewer selected.
    form->Layouts->SetMonitorLayout(1, 1);
    EXPECT_FALSE(V(1, 3)->Selected);
    EXPECT_EQ(form->ViewerGrid->GetActiveViewport(), V(1, 0));
}

TEST_F(SelectedViewport, WithoutAMonitorSelectionThePrintPageIsWalkedFromTheLast)
{
    // The layouts in SetUp leave a monitor viewer selected; it has to go before the walk can reach
    // the print page.
    form->ViewerGrid->DeselectAllViewports(true);
    TFORM_MAIN pageFirst(nullptr, NewViewerContext(), 0, 0, 100, 100, 1, 1);
    TFORM_MAIN pageLast(nullptr, NewViewerContext(), 0, 0, 100, 100, 2, 1);
    pageFirst.Selected = true;
    pageLast.Selected = true;   // hidden: that does not matter on a print page
    activePrintPage = {&pageFirst, &pageLast};
    // Both page viewers are flagged, so the answer shows the direction of the walk: the last entry
    // wins, and the first is found once the last is unflagged.
    EXPECT_EQ(form->ViewerGrid->GetActiveViewport(), &pageLast);
    pageLast.Selected = false;
    EXPECT_EQ(form->ViewerGrid->GetActiveViewport(), &pageFirst);

    // Selecting a monitor viewer clears the print page viewers too.
    allPrintViewers = activePrintPage;
    form->ViewerGrid->SelectViewport(V(0, 1), nullptr, false, false);
    EXPECT_FALSE(pageFirst.Selected);
    EXPECT_EQ(form->ViewerGrid->GetActiveViewport(), V(0, 1));
    // Both lists hold addresses of viewers local to this test and are emptied before those are
    // destroyed.
    activePrintPage.clear();
    allPrintViewers.clear();
}

TEST_F(SelectedViewport, DeselectAllClearsEveryFlagAndActiveMark)
{
    LoadSeries(4, 5);
    V(0, 1)->SeriesSlot = 4;
    form->ViewerGrid->SelectViewport(V(0, 1), nullptr, false, false);
    // With no tile and the scroll bar untouched, image 1 is the active one; without this mark the
    // check after deselecting would prove nothing.
    ASSERT_TRUE(store.GetDataChange(4, 1)->ActiveImage);
    form->ViewerGrid->DeselectAllViewports(false);
    EXPECT_FALSE(store.GetDataChange(4, 1)->ActiveImage);
    EXPECT_EQ(form->ViewerGrid->GetActiveViewport(), nullptr);
}

TEST_F(SelectedViewport, TileLayoutOfTheSelectedViewport)
{
    form->ViewerGrid->SelectViewport(V(0, 2), nullptr, false, false);
    form->ViewerGrid->SetActiveViewportTileLayout(5);
    EXPECT_EQ(V(0, 2)->TileLayoutCode, 5);
    EXPECT_NE(V(0, 2)->FindTile(4), nullptr);
    EXPECT_EQ(V(0, 1)->TileLayoutCode, 1);

    // A hidden viewer is left alone.
    form->ViewerGrid->SetViewportTileLayout(V(0, 9), 5);
    EXPECT_EQ(V(0, 9)->TileLayoutCode, 1);
}

TEST_F(SelectedViewport, TileLayoutOnAllViewportsStopsAtTheFirstHiddenViewer)
{
    // Monitor 1 now shows two viewers against four on monitor 0. The hidden V(0, 4) ends the walk
    // of its own monitor only, as V(1, 0) and V(1, 1) still receive code 5.
    form->Layouts->SetMonitorLayout(1, 1);
    form->ViewerGrid->SetTileLayoutOnAllViewports(5);
    for (int32_t j = 0; j < 4; ++j)
        EXPECT_EQ(V(0, j)->TileLayoutCode, 5) << j;
    EXPECT_EQ(V(0, 4)->TileLayoutCode, 1);
    EXPECT_EQ(V(1, 0)->TileLayoutCode, 5);
    EXPECT_EQ(V(1, 1)->TileLayoutCode, 5);
    EXPECT_EQ(V(1, 2)->TileLayoutCode, 1);
}

TEST_F(SelectedViewport, ALayoutStartedInsideALayoutReturnsAtOnce)
{
    // The selection at the end of a layout walks the print pages; a layout
    // requested from there (through message processing) is ignored.
    bool nested = false;
    form->PrintPageViewersCall = [&](bool) {
        if (!nested) {
            // Set before the inner call, so the request is made once even if the handler is
            // entered again.
            nested = true;
            form->Layouts->SetMonitorLayout(1, 8);
        }
        return std::vector<TFORM_MAIN*>{};
    };
    ForceLayout = true;
    form->Layouts->SetMonitorLayout(0, 1);
    EXPECT_TRUE(nested);
    EXPECT_EQ(Frame(0)->Tag, 1);
    // Tag holds the layout code of the monitor; 3 instead of 8 shows that the inner request had no
    // effect.
    EXPECT_EQ(Frame(1)->Tag, 3);
    // The flag is cleared again: the next layout runs.
    form->Layouts->SetMonitorLayout(1, 8);
    EXPECT_EQ(Frame(1)->Tag, 8);
}

TEST_F(SelectedViewport, AnExceptionInsideALayoutIsSwallowedAndLogged)
{
    form->PrintPageViewersCall = [](bool) -> std::vector<TFORM_MAIN*> { throw std::runtime_error("page gone"); };
    devodirtest::LogCapture log(QV_LOG_ERROR);
    EXPECT_NO_THROW(form->Layouts->SetMonitorLayout(0, 1));
    EXPECT_EQ(log.count("SetMonitorLayout bo exception: page gone"), 1u);
    // The throwing handler is replaced so that the next layout can finish. That it runs at all
    // shows the exception did not leave the guard against nested layouts set.
    form->PrintPageViewersCall = [](bool) { return std::vector<TFORM_MAIN*>{}; };
    form->Layouts->SetMonitorLayout(0, 8);
    EXPECT_EQ(Frame(0)->Tag, 8);
}

TEST_F(SelectedViewport, ClearMonitorViewportsReleasesTheSeriesAndEmptiesTheViewers)
{
    LoadSeries(4, 3);
    LoadSeries(5, 1);   // the companion slot
    LoadSeries(8, 2);
    V(0, 1)->SeriesSlot = 4;
    V(0, 1)->TileLayoutCode = 5;
    V(0, 1)->LayoutTiles(5);
    V(1, 0)->SeriesSlot = 8;

    form->Layouts->ClearMonitorViewports(7);    // no such monitor: nothing
    form->Layouts->ClearMonitorViewports(-1);
    EXPECT_TRUE(form->IsSeriesLoaded(4));

    form->Layouts->ClearMonitorViewports(0);
    EXPECT_FALSE(form->IsSeriesLoaded(4));
    // No viewer shows slot 5; it is released because it follows slot 4, the series of V(0, 1).
    EXPECT_FALSE(form->IsSeriesLoaded(5));
    // 999 is the slot number of an emptied viewer, and its tiles return to code 1.
    EXPECT_EQ(V(0, 1)->SeriesSlot, 999);
    EXPECT_EQ(V(0, 1)->TileLayoutCode, 1);
    EXPECT_TRUE(form->IsSeriesLoaded(8));
    EXPECT_EQ(V(1, 0)->SeriesSlot, 8);
}

TEST_F(SelectedViewport, OnlyVisibleSynchronisedViewersAreRepaintedInFullQuality)
{
    LoadSeries(4, 3);
    // The flag belongs to the series, and both viewers show slot 4, so visibility is the only
    // difference between them.
    store.GetSerieBilder(4)->SyncScroll = true;
    V(0, 1)->SeriesSlot = 4;
    V(0, 9)->SeriesSlot = 4;   // hidden
    V(0, 1)->Smooth = false;
    V(0, 9)->Smooth = false;
    form->ViewerGrid->RepaintSyncedViewports();
    EXPECT_TRUE(V(0, 1)->Smooth);
    EXPECT_FALSE(V(0, 9)->Smooth);
}

// The side panels' series trees follow the series of the selected viewer on
// every monitor; a monitor without a panel is passed over.
TEST_F(SelectedViewport, SeriesItemsOfTheSelectedViewerAreMarkedInEverySidePanel)
{
    TItemData shown(nullptr);
    TItemData before(nullptr);
    std::vector<std::unique_ptr<TNEWPANELFORM>> panels;
    std::vector<TElTreeItem*> shownItems;
    std::vector<TElTreeItem*> beforeItems;
    // Entry 1 stays without a panel; the walk has to step over it and still reach entry 2.
    for (size_t m : {0u, 2u}) {
        panels.push_back(std::make_unique<TNEWPANELFORM>(nullptr));
        SidePanels[m] = panels.back().get();
        TElTree& tree = *panels.back()->ElTree1;
        TElTreeItem* study = tree.Items().AddChild(nullptr, "Studie");
        beforeItems.push_back(tree.Items().AddChild(study, "MR"));
        beforeItems.back()->Data = &before;
        // The old item starts out marked, so the test also sees the mark being taken away.
        beforeItems.back()->Tag = 1;
        shownItems.push_back(tree.Items().AddChild(study, "CT"));
        shownItems.back()->Data = &shown;
    }
    LoadSeries(4, 20);
    // The series is tied to its tree items by this pointer: the item whose Data equals it is
    // marked, in each tree separately.
    store.GetSerieBilder(4)->ItemData = &shown;
    TFORM_MAIN* viewer = TwoColumnViewer(4, 0);

    form->ViewerGrid->SelectViewport(viewer, viewer->FindTile(1), false, false);
    for (size_t p = 0; p < panels.size(); ++p) {
        EXPECT_EQ(shownItems[p]->Tag, 1);
        EXPECT_EQ(beforeItems[p]->Tag, 0);
        EXPECT_EQ(panels[p]->ElTree1->ItemFocused(), shownItems[p]);
        EXPECT_EQ(panels[p]->ElTree1->Selected(), shownItems[p]);
    }

    // A viewer whose series has no item data leaves the trees as they are.
    store.GetSerieBilder(4)->ItemData = nullptr;
    // Only the first tree's mark is removed by hand. Had the second selection touched the trees,
    // it would be 1 again.
    shownItems[0]->Tag = 0;
    form->ViewerGrid->SelectViewport(viewer, viewer->FindTile(1), false, false);
    EXPECT_EQ(shownItems[0]->Tag, 0);
    EXPECT_EQ(shownItems[1]->Tag, 1);
    // The entries are plain pointers to panels owned by this test, so they are reset before the
    // panels are destroyed.
    SidePanels.fill(nullptr);
}
