// Opening a local study of generated CT series into real viewer windows on
// one to three monitors: which series go where, which monitors are laid
// out, and what the tiles show.

#include "ItemOpenTestSupport.h"
#include "ViewportServices.h"

#include "QVLog.h"

#include <QDir>

namespace {

using itemopentest::ItemOpenForm;
using seriestest::MarkerOfObject;
using seriestest::SliceMarker;

// Whether a tile shows more than its background.
bool TilePainted(TFORM_MAIN* viewer)
{
    // A missing tile and a null picture both count as not painted. The check also keeps the corner
    // position below inside the picture.
    TImage* tile = viewer->FindTile(1);
    if (tile == nullptr || tile->Picture().isNull())
        return false;
    const QImage& picture = tile->Picture();
    // The bottom right pixel is the sample of the background. Every third pixel in both directions
    // is compared with it, and one that differs is enough; a picture of a single colour gives
    // false.
    const QRgb corner = picture.pixel(picture.width() - 1, picture.height() - 1);
    for (int y = 0; y < picture.height(); y += 3)
        for (int x = 0; x < picture.width(); x += 3)
            if (picture.pixel(x, y) != corner)
                return true;
    return false;
}

class OpenStudy : public ItemOpenForm
{
};

TEST_F(OpenStudy, LocalStudyOfThreeSeriesFillsTwoByTwoInTreeOrder)
{
    makeMonitors(1);
    TElTreeItem* patient = addPatient();
    TElTreeItem* study = addLocalStudy(patient, "CT");
    std::vector<TElTreeItem*> series;
    for (int32_t s = 0; s < 3; ++s)
        series.push_back(addCtSeries(study, 3, "CT " + std::to_string(s)));

    // Without a target window the study is laid out on the monitors from monitor 0 on.
    form->ImageLoadHandler(study, nullptr, true);

    // The layout has four viewports although there are three series; viewport 3 is shown but stays
    // empty.
    EXPECT_EQ(Shown(0), (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(Showing(0), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(form->CurrentStudyItem, study);
    for (int32_t j = 0; j < 3; ++j) {
        SCOPED_TRACE("viewport " + std::to_string(j));
        TFORM_MAIN* viewer = V(0, j);
        EXPECT_EQ(shownItem(0, j), series[static_cast<size_t>(j)]);
        EXPECT_FALSE(viewer->Loading);
        EXPECT_EQ(MarkerOfObject(store.PeekHDO(viewer->SeriesSlot, 1)), SliceMarker(1));
        EXPECT_EQ(store.HasSerieBilder(viewer->SeriesSlot)->ImageCount, 3);
        EXPECT_EQ(viewer->LastPaintOutcome, TFORM_MAIN::PaintOutcome::Painted);
        EXPECT_TRUE(TilePainted(viewer));
        EXPECT_TRUE(dataOf(series[static_cast<size_t>(j)])->IsLoaded());
        EXPECT_FALSE(series[static_cast<size_t>(j)]->Checked());
    }
    EXPECT_EQ(V(0, 3)->SeriesSlot, NO_SERIES_SLOT);
    // Series slots in pairs: the odd one above each is the companion.
    EXPECT_EQ(V(0, 0)->SeriesSlot, 0);
    EXPECT_EQ(V(0, 1)->SeriesSlot, 2);
    EXPECT_EQ(V(0, 2)->SeriesSlot, 4);
    EXPECT_TRUE(called("ReportShownStudyToServer"));
    EXPECT_TRUE(called("Cursor reset"));
    // The cursor has to be reset after everything else, so it must be the last call recorded and
    // not merely one of them.
    EXPECT_EQ(calls.back(), "Cursor reset");

    // The picture goes into the test's own folder. A second one is kept in the directory named by
    // the environment variable, if that is set.
    MonitorFrames[0]->grab().save(QString::fromStdString(folder.file("study.png")));
    if (const char* keep = std::getenv("DEVODIR_KEEP_PICTURES"))
        MonitorFrames[0]->grab().save(QString::fromStdString(std::string(keep) + "/open-study.png"));
}

TEST_F(OpenStudy, DeletingTheStudyLeavesNoCurrentStudyItem)
{
    makeMonitors(1);
    TElTreeItem* patient = addPatient();
    TElTreeItem* study = addLocalStudy(patient, "CT");
    addCtSeries(study, 2);
    form->ImageLoadHandler(study, nullptr, true);
    // The item has to be set at this point, or the check for null after the deletion would prove
    // nothing.
    ASSERT_EQ(form->CurrentStudyItem, study);

    deletePatientAsTheTreeDoes(patient);

    EXPECT_EQ(form->CurrentStudyItem, nullptr);
    // With no current study both calls have nothing to start from and must return without touching
    // the deleted items.
    form->LoadNextStudy();
    form->LoadPreviousStudy();
    // The slot itself outlives the tree item; only its pointer to the item is cleared, so later
    // code cannot follow it into freed memory.
    EXPECT_EQ(store.HasSerieBilder(V(0, 0)->SeriesSlot)->TreeItem, nullptr);
}

TEST_F(OpenStudy, ScoutHiddenDecidesWhetherTheScoutGetsAViewport)
{
    for (const bool hidden : {true, false}) {
        SCOPED_TRACE(hidden ? "hidden" : "shown");
        ScoutHidden = hidden;
        // Each round starts with new monitors and an empty tree, so the count of filled viewports
        // comes from this round's study alone.
        FreeMonitors();
        makeMonitors(1);
        tree.Items().Clear();
        TElTreeItem* study = addLocalStudy(addPatient(), "CT");
        TElTreeItem* scout = addCtSeries(study, 1, "Scout");
        dataOf(scout)->SetHasImageRange(1);
        addCtSeries(study, 2, "Axial");
        form->ImageLoadHandler(study, nullptr, true);
        // The scout is the series with the image range flag. Hidden, it leaves only the axial
        // series, 1 viewport; shown, both series are placed, 2 viewports.
        EXPECT_EQ(Showing(0).size(), hidden ? 1u : 2u);
        // The viewports let go of their series before the next round frees the monitors and clears
        // the tree.
        form->Viewports->ClearAllViewports();
    }
}

TEST_F(OpenStudy, TwentySeriesOnOneMonitorPlaceFour)
{
    makeMonitors(1);
    TElTreeItem* study = addLocalStudy(addPatient(), "CT");
    std::vector<TElTreeItem*> series;
    for (int32_t s = 0; s < 20; ++s)
        series.push_back(addCtSeries(study, 1));
    form->ImageLoadHandler(study, nullptr, true);
    EXPECT_EQ(Showing(0), (std::vector<int32_t>{0, 1, 2, 3}));
    // Index 3 is the last series that finds a viewport and index 4 the first that does not. A
    // series without a viewport is not loaded in advance.
    EXPECT_TRUE(dataOf(series[3])->IsLoaded());
    EXPECT_FALSE(dataOf(series[4])->IsLoaded());
}

TEST_F(OpenStudy, SixSeriesOnTwoMonitorsFillMonitorZeroFirst)
{
    makeMonitors(2);
    TElTreeItem* study = addLocalStudy(addPatient(), "CT");
    std::vector<TElTreeItem*> series;
    // Six series on two monitors with four viewports each: series 0 to 3 fill monitor 0, and 4 and
    // 5 start monitor 1.
    for (int32_t s = 0; s < 6; ++s)
        series.push_back(addCtSeries(study, 1));
    form->ImageLoadHandler(study, nullptr, true);
    EXPECT_EQ(Showing(0), (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(Showing(1), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(shownItem(0, 3), series[3]);
    EXPECT_EQ(shownItem(1, 0), series[4]);
    EXPECT_EQ(shownItem(1, 1), series[5]);
}

TEST_F(OpenStudy, ATargetWindowLaysOutItsMonitorOnly)
{
    makeMonitors(2);
    TElTreeItem* first = addLocalStudy(addPatient(), "CT");
    addCtSeries(first, 1);
    form->ImageLoadHandler(first, nullptr, true);
    ASSERT_EQ(Showing(0), (std::vector<int32_t>{0}));

    // The study is OT while its series are CT. The single viewport below shows that the layout
    // follows the study's modality, since CT would give four.
    TElTreeItem* second = addLocalStudy(addPatient(), "OT", "2.25.78");
    addCtSeries(second, 1);
    addCtSeries(second, 1);
    form->ImageLoadHandler(second, V(1, 0), true);

    // Monitor 0 keeps its study; monitor 1 took layout 0 (one viewport).
    EXPECT_EQ(Showing(0), (std::vector<int32_t>{0}));
    EXPECT_EQ(Shown(0), (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(Shown(1), (std::vector<int32_t>{0}));
    // One viewport takes one series, so the second series of this study is not placed.
    EXPECT_EQ(Showing(1), (std::vector<int32_t>{0}));
    EXPECT_EQ(dataOf(shownItem(1, 0))->GetModality(), "CT");
    EXPECT_EQ(shownItem(1, 0)->Parent(), second);
    // The overlay's marks name the monitor of the viewport they mark.
    ASSERT_GE(viewportMonitors.size(), 2u);
    EXPECT_EQ(viewportMonitors.front(), 0);
    EXPECT_EQ(viewportMonitors.back(), 1);
    // The viewport number in the mark starts again on each monitor: viewport 0 of monitor 1 gives
    // 1.
    EXPECT_EQ(viewportStates.back().first, 1);
}

TEST_F(OpenStudy, SameModalityStudiesOfAPatientGoToOneMonitorEach)
{
    makeMonitors(3);
    // With this off a study takes one monitor instead of all of them, which leaves monitor 1 for
    // the patient's next CT study.
    FirstStudyOnAllMonitors = false;
    AutoLoadOnlySameModality = true;
    TElTreeItem* patient = addPatient();
    dataOf(patient)->SetNavigatorItem(0);
    TElTreeItem* ct1 = addLocalStudy(patient, "CT", "2.25.1");
    addCtSeries(ct1, 1);
    TElTreeItem* mr = addLocalStudy(patient, "MR", "2.25.2");
    addCtSeries(mr, 1);
    // The lower case modality must count as the same one as "CT".
    TElTreeItem* ct2 = addLocalStudy(patient, "ct", "2.25.3");
    addCtSeries(ct2, 1);

    form->ImageLoadHandler(patient, nullptr, true);

    EXPECT_EQ(shownItem(0, 0)->Parent(), ct1);
    EXPECT_EQ(shownItem(1, 0)->Parent(), ct2);
    // The MR study between the two CT studies is passed over and does not use up a monitor either,
    // so monitor 2 stays empty.
    EXPECT_TRUE(Showing(2).empty());
    EXPECT_FALSE(dataOf(mr)->IsLoaded());
    // The studies are opened one after the other, and the item left behind is that of the last
    // one.
    EXPECT_EQ(form->CurrentStudyItem, ct2);
    EXPECT_TRUE(called("ShowOnMonitor -1"));
    EXPECT_EQ(calls.back(), "Hide");
}

TEST_F(OpenStudy, AStudyOfAReportAndAPdfOnlyOpensTheReport)
{
    makeMonitors(1);
    TElTreeItem* study = addLocalStudy(addPatient(), "OT");
    TElTreeItem* report = tree.Items().AddChild(study, "Befund");
    newRecord(report, newRow(), false)->SetReport(1);
    // The body is already in the row, so the report is shown from it and the server is not
    // queried.
    seriestest::putText(*rowOf(report), 0x9913, 0x1021, "Befundtext");
    TElTreeItem* pdf = addEmptySeries(study, "DOC");
    dataOf(pdf)->SetPDF(1);

    form->ImageLoadHandler(study, nullptr, true);

    EXPECT_TRUE(Showing(0).empty());
    ASSERT_EQ(reportViews.size(), 1u);
    // The report reaches the viewer as a dataset. No copy is made, so both paths stay empty.
    EXPECT_EQ(reportViews[0].sr, "");
    EXPECT_EQ(reportViews[0].pdf, "");
    EXPECT_EQ(reportViews[0].dataset, rowOf(report));
    EXPECT_FALSE(reportViews[0].zip);
    EXPECT_TRUE(dataOf(report)->IsLoaded());
    EXPECT_FALSE(called("queryIODSingleReport"));
}

TEST_F(OpenStudy, ControlHeldBypassesTheHangingProtocol)
{
    makeMonitors(1);
    hangingExists = true;
    // The two layouts must differ for the checks below to tell them apart: MR takes layout 3 with
    // four viewports, US layout 0 with one.
    VPCTMR = 3;
    VPOTH = 0;
    struct Case
    {
        uint16_t key;
        bool hanging;
    };
    // Only the high bit 0x8000 says that the key is down. The low bit alone, 0x0001, leaves the
    // hanging protocol in use, and 0x8001 bypasses it as 0x8000 does.
    for (const Case c : {Case{0, true}, Case{0x0001, true}, Case{0x8000, false}, Case{0x8001, false}}) {
        SCOPED_TRACE(c.key);
        // The calls of the previous round would otherwise still be found and make the checks for a
        // missing call fail.
        calls.clear();
        controlKey = c.key;
        TElTreeItem* study = addLocalStudy(addPatient(), "MR");
        addCtSeries(study, 1);
        form->ImageLoadHandler(study, nullptr, true);
        EXPECT_EQ(called("ImageLoadHandlerHanging"), c.hanging);
        EXPECT_EQ(called("ApplyHangingProtocols"), c.hanging);
        // The hanging sets are reset in either case, also when the protocol is bypassed.
        EXPECT_TRUE(called("ResetHangingSets"));
        EXPECT_EQ(called("Cursor reset"), true);
        if (!c.hanging) {
            EXPECT_EQ(Shown(0), (std::vector<int32_t>{0, 1, 2, 3}));
        }
    }
    // Another modality takes the other layout.
    controlKey = 0x8000;
    TElTreeItem* other = addLocalStudy(addPatient(), "US");
    addCtSeries(other, 1);
    form->ImageLoadHandler(other, nullptr, true);
    EXPECT_EQ(Shown(0), (std::vector<int32_t>{0}));
}

TEST_F(OpenStudy, ScoutOrientationFourGivesTheScoutFourTiles)
{
    makeMonitors(1);
    ScoutOrientation4 = true;
    ScoutScanlinesAllImages = true;
    TElTreeItem* study = addLocalStudy(addPatient(), "CT");
    TElTreeItem* scout = addCtSeries(study, 1, "Scout");
    dataOf(scout)->SetHasImageRange(1);
    TElTreeItem* axial = addCtSeries(study, 2, "Axial");
    form->ImageLoadHandler(study, nullptr, true);

    ASSERT_EQ(shownItem(0, 0), scout);
    ASSERT_EQ(shownItem(0, 1), axial);
    // Code 5 is the layout of four tiles. It goes to the scout alone; the axial series beside it
    // keeps code 1.
    EXPECT_EQ(V(0, 0)->TileLayoutCode, 5);
    EXPECT_EQ(V(0, 1)->TileLayoutCode, 1);
    // The axial series carries the scout as its mini scout.
    const int32_t slot = V(0, 1)->SeriesSlot;
    // Main series take the even slots, so slot + 1 is the odd one that belongs to this series and
    // to no other viewport.
    const SerieBilder* companion = store.HasSerieBilder(slot + 1);
    ASSERT_NE(companion, nullptr);
    EXPECT_EQ(companion->TreeItem, scout);
    EXPECT_EQ(companion->ImageCount, 1);
    EXPECT_TRUE(store.HasSerieBilder(slot)->ShowScoutLines);
}

TEST_F(OpenStudy, OpeningAgainReusesNothingStaleAndKeepsSlotsInPairs)
{
    makeMonitors(1);
    TElTreeItem* study = addLocalStudy(addPatient(), "CT");
    addCtSeries(study, 1);
    addCtSeries(study, 1);
    form->ImageLoadHandler(study, nullptr, true);
    // The second opening has to give back slots 0 and 2 before it takes new ones. If it did not,
    // the series would move on to slot 4.
    form->ImageLoadHandler(study, nullptr, true);
    EXPECT_EQ(V(0, 0)->SeriesSlot, 0);
    EXPECT_EQ(V(0, 1)->SeriesSlot, 2);
    EXPECT_FALSE(form->IsSeriesLoaded(4));
}

TEST_F(OpenStudy, NoFreeSlotPlacesNothingFurther)
{
    makeMonitors(1);
    // Every even slot is taken by a series a print page keeps.
    for (int32_t slot = 0; slot < 999; slot += 2)
        allocate(slot, 1);
    // Each series counts as kept by a print page, so none of the occupied slots may be freed for
    // the new study.
    form->PrintPagesKeepSeriesCall = [](int32_t) { return true; };
    int32_t messages = 0;
    // The hook counts the message and answers it at once, so the test does not stop at a dialog.
    Application->MessageBoxHook = [&messages](const TQVString&, const TQVString&, uint32_t) {
        ++messages;
        return 1;
    };
    TElTreeItem* study = addLocalStudy(addPatient(), "CT");
    TElTreeItem* a = addCtSeries(study, 1);
    addCtSeries(study, 1);
    form->ImageLoadHandler(study, nullptr, true);
    // The hook holds a reference to the local counter and must be gone before the function
    // returns.
    Application->MessageBoxHook = nullptr;
    // Two series find no slot but one message appears: the placing ends at the first failure
    // instead of repeating it for each series.
    EXPECT_EQ(messages, 1);
    EXPECT_TRUE(Showing(0).empty());
    EXPECT_FALSE(V(0, 0)->Loading);
    EXPECT_FALSE(dataOf(a)->IsLoaded());
    // Neither the odd slot above the last even one nor the next even slot may be used as a way
    // out.
    EXPECT_EQ(store.HasSerieBilder(999), nullptr);
    EXPECT_EQ(store.HasSerieBilder(1000), nullptr);
}

TEST_F(OpenStudy, OfflineStudyGoesToTheRequestForm)
{
    makeMonitors(1);
    TElTreeItem* study = addLocalStudy(addPatient(), "CT");
    dataOf(study)->SetArchiveStatus(2);
    addCtSeries(study, 1);
    form->ImageLoadHandler(study, nullptr, true);
    // Archive status 2 sends the study to the request form before anything is opened, although its
    // series has files on the disk.
    EXPECT_EQ(offlineRequests, std::vector<TElTreeItem*>{study});
    EXPECT_TRUE(Showing(0).empty());
    EXPECT_EQ(form->CurrentStudyItem, nullptr);
}

} // namespace
