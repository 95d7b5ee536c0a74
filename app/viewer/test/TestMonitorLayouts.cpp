// The two monitor layout engines: grids, designed layouts, splitters, the
// force flag, the single-view swap and codes without an arrangement.

#include "LayoutTestSupport.h"
#include "MonitorLayoutEngines.h"

#include "GlobalMemory.h"
#include "LeadBitmap.h"

#include "QVLog.h"
#include "TImage.h"

#include <QLabel>

#include <algorithm>

using layouttest::LayoutFixture;
using layouttest::Record;

namespace {

// Applies layout codes to built monitors and checks the resulting bounds, splitters, selection and
// contents. Regular codes arrange viewers from 0 upwards, the designed codes 13 to 15 use viewers
// 9 to 12, and the frame's Tag keeps the code asked for. Repeating a code does nothing unless
// ForceLayout is set. Going to single view swaps the selected viewer's content into viewer 0, and
// leaving it swaps the content back. SetUp builds one 1920 x 1080 monitor; tests that need others
// free it and build anew.
class MonitorLayouts : public LayoutFixture
{
protected:
    MonitorLayouts() : LayoutFixture(viewertest::FixtureContext::Own) {}

    void SetUp() override
    {
        SetMonitors({Record(0, 0, 0, 1920, 1080)});
        MakeMonitors();
    }
};

} // namespace

TEST_F(MonitorLayouts, Grid3x3On1920x1080GivesExactBoundsAndSplitters)
{
    form->Layouts->SetMonitorLayout(0, 8);

    EXPECT_EQ(Frame(0)->Tag, 8);
    EXPECT_EQ(ShownViewers(0), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    // cw = 1919 div 3 = 639, ch = 1079 div 3 = 359.
    EXPECT_EQ(Bounds(V(0, 0)), QRect(0, 1, 638, 358));
    // Viewer 4 is column 1, row 1, counted from 0: x = 639 and y = 359 + 1 = 360, as the area
    // starts at y 1. Width and height are one pixel less than the cell.
    EXPECT_EQ(Bounds(V(0, 4)), QRect(639, 360, 638, 358));
    EXPECT_EQ(Bounds(V(0, 8)), QRect(1278, 719, 638, 358));
    // The show handler applied the bounds to the window itself.
    EXPECT_EQ(V(0, 4)->geometry(), QRect(639, 360, 638, 358));

    ASSERT_EQ(SplitterCount(0), 4);
    // The numbering starts at 1 and runs through the vertical splitters before the horizontal
    // ones. Two of each divide three columns and three rows.
    EXPECT_EQ(Splitter(0, 1)->geometry(), QRect(639, 1, 1, 1079));
    EXPECT_EQ(Splitter(0, 2)->geometry(), QRect(1278, 1, 1, 1079));
    EXPECT_EQ(Splitter(0, 3)->geometry(), QRect(1, 359, 1919, 1));
    EXPECT_EQ(Splitter(0, 4)->geometry(), QRect(1, 718, 1919, 1));
    EXPECT_TRUE(Splitter(0, 1)->isVisible());

    // The engine ends by selecting the monitor's first viewer.
    EXPECT_EQ(form->ViewerGrid->GetActiveViewport(), V(0, 0));
}

struct GridCase {
    int32_t Code;
    int32_t Shown;
    // Columns minus one plus rows minus one: code 8 has 3 x 3 viewers and 2 + 2 = 4 splitters,
    // code 10 has four viewers in one line and 3 + 0 = 3.
    int32_t Splitters;
};

class RegularGrids : public MonitorLayouts, public ::testing::WithParamInterface<GridCase>
{
};

TEST_P(RegularGrids, ShowTheFirstRowsTimesColumnsViewersWithTheirSplitters)
{
    const GridCase c = GetParam();
    form->Layouts->SetMonitorLayout(0, c.Code);
    const std::vector<int32_t> shown = ShownViewers(0);
    ASSERT_EQ(static_cast<int32_t>(shown.size()), c.Shown);
    for (int32_t j = 0; j < c.Shown; ++j)
        EXPECT_EQ(shown[static_cast<size_t>(j)], j);
    EXPECT_EQ(SplitterCount(0), c.Splitters);
    // No two shown viewers overlap.
    for (size_t a = 0; a < shown.size(); ++a)
        for (size_t b = a + 1; b < shown.size(); ++b)
            EXPECT_FALSE(Bounds(V(0, shown[a])).intersects(Bounds(V(0, shown[b])))) << a << " " << b;
}

INSTANTIATE_TEST_SUITE_P(Codes, RegularGrids,
                         ::testing::Values(GridCase{0, 1, 0}, GridCase{1, 2, 1}, GridCase{2, 2, 1}, GridCase{3, 4, 2},
                                           GridCase{6, 6, 3}, GridCase{7, 6, 3}, GridCase{8, 9, 4},
                                           GridCase{9, 8, 4}, GridCase{10, 4, 3}),
                         [](const auto& info) { return "Code" + std::to_string(info.param.Code); });

TEST_F(MonitorLayouts, SingleViewFillsTheViewportArea)
{
    form->Layouts->SetMonitorLayout(0, 0);
    EXPECT_EQ(ShownViewers(0), std::vector<int32_t>{0});
    EXPECT_EQ(Bounds(V(0, 0)), QRect(0, 1, 1919, 1079));
    EXPECT_EQ(SplitterCount(0), 0);
}

TEST_F(MonitorLayouts, SidePanelAtTheLeftAndWarningBandMoveTheGrid)
{
    SidePanelAutoHide = false;
    SidePanelWidth = 300;
    ViewportExtraStripHeight = 18;
    MonitorTable[0]->Menu = 1;
    form->Layouts->SetMonitorLayout(0, 3);
    // T = 1, L = 299, B = 18, X = 299: cw = 1621 div 2 = 810, ch = 1061 div 2 = 530.
    EXPECT_EQ(Bounds(V(0, 0)), QRect(299, 19, 809, 529));
    // Viewer 3 is in the second column and second row. The panel takes 300 - 1 = 299 from the left
    // and the band 18 from the top, so the viewer starts at x 1109 and y 549.
    EXPECT_EQ(Bounds(V(0, 3)), QRect(299 + 810, 18 + 530 + 1, 809, 529));
    EXPECT_EQ(Splitter(0, 1)->geometry(), QRect(810 + 299 - 1, 19, 1, 1079));
    EXPECT_EQ(Splitter(0, 2)->geometry(), QRect(299, 18 + 530 + 1 - 1, 1621, 1));
}

TEST_F(MonitorLayouts, RepeatingACodeDoesNothingUnlessForced)
{
    form->Layouts->SetMonitorLayout(0, 3);
    QWidget* splitter = Splitter(0, 1);
    splitter->setObjectName("kept");   // a marker: a rebuild makes a new Splitter_1
    // A second marker: applying layout 3 would overwrite it with 1919 div 2 = 959.
    V(0, 1)->BoundsLeft = 5;

    form->Layouts->SetMonitorLayout(0, 3);
    EXPECT_EQ(V(0, 1)->BoundsLeft, 5);
    // The renamed splitter is no longer found as number 1, so a null result shows that no new one
    // was made.
    EXPECT_EQ(Splitter(0, 1), nullptr);

    ForceLayout = true;
    form->Layouts->SetMonitorLayout(0, 3);
    EXPECT_EQ(V(0, 1)->BoundsLeft, 959);
    EXPECT_NE(Splitter(0, 1), nullptr);
    EXPECT_FALSE(ForceLayout);   // used up by the call
}

TEST_F(MonitorLayouts, MonitorMinusOneMeansTheSelectedViewportsMonitor)
{
    form->Layouts->SetMonitorLayout(-1, 3);   // nothing selected: nothing happens
    EXPECT_EQ(Frame(0)->Tag, -1);
    // This layout ends by selecting the monitor's first viewer, which gives the following -1 a
    // viewport to take the monitor from.
    form->Layouts->SetMonitorLayout(0, 1);
    form->Layouts->SetMonitorLayout(-1, 3);
    EXPECT_EQ(Frame(0)->Tag, 3);
}

TEST_F(MonitorLayouts, Code14OnALandscapeMonitorIsDrawnAs15)
{
    form->Layouts->SetMonitorLayout(0, 14);
    // The Tag keeps the 14 that was asked for, although the arrangement drawn is that of 15.
    EXPECT_EQ(Frame(0)->Tag, 14);
    EXPECT_EQ(ShownViewers(0), (std::vector<int32_t>{9, 10, 11, 12}));
    // th = 1079 / 3 = 359: three squares stacked at the right, the tall one left.
    EXPECT_EQ(Bounds(V(0, 9)), QRect(1919 - 359, 1, 359, 359));
    EXPECT_EQ(Bounds(V(0, 10)), QRect(1919 - 359, 360, 359, 359));
    EXPECT_EQ(Bounds(V(0, 11)), QRect(1919 - 359, 719, 359, 359));
    // The tall viewer takes what the 359-pixel column leaves: 1919 - 359 = 1560, which is also the
    // x of the three splitters.
    EXPECT_EQ(Bounds(V(0, 12)), QRect(0, 1, 1919 - 359, 1079));
    ASSERT_EQ(SplitterCount(0), 3);
    EXPECT_EQ(Splitter(0, 1)->geometry(), QRect(1560, 1, 1, 1079));
    EXPECT_EQ(Splitter(0, 2)->geometry(), QRect(1560, 360, 359, 1));
    EXPECT_EQ(Splitter(0, 3)->geometry(), QRect(1560, 719, 359, 1));
    EXPECT_EQ(form->ViewerGrid->GetActiveViewport(), V(0, 9));
}

TEST_F(MonitorLayouts, Code15OnAPortraitMonitorIsDrawnAs14)
{
    FreeMonitors();
    SetMonitors({Record(0, 0, 0, 1080, 1920)});
    MakeMonitors();
    form->Layouts->SetMonitorLayout(0, 15);
    EXPECT_EQ(Frame(0)->Tag, 15);
    // tw = 1079 / 3 = 359, bh = 1919 - 359 = 1560: the wide one on top.
    EXPECT_EQ(Bounds(V(0, 12)), QRect(0, 1, 1079, 1560));
    EXPECT_EQ(Bounds(V(0, 9)), QRect(0, 1561, 359, 359));
    EXPECT_EQ(Bounds(V(0, 10)), QRect(359, 1561, 359, 359));
    EXPECT_EQ(Bounds(V(0, 11)), QRect(718, 1561, 359, 359));
    EXPECT_EQ(Splitter(0, 3)->geometry(), QRect(0, 1561, 1079, 1));
}

TEST_F(MonitorLayouts, Code13ShowsTheFourViewersAsAGridOnEitherOrientation)
{
    form->Layouts->SetMonitorLayout(0, 13);
    // hw = 959, qh = 1079 / 2 - 0 = 539.
    EXPECT_EQ(Bounds(V(0, 9)), QRect(0, 1, 959, 539));
    EXPECT_EQ(Bounds(V(0, 12)), QRect(959, 540, 959, 539));
    // Splitter 1 is the horizontal one here, whereas in the 3 x 3 grid it is vertical.
    EXPECT_EQ(Splitter(0, 1)->geometry(), QRect(0, 540, 1919, 1));
}

TEST_F(MonitorLayouts, DesignedLayoutCarriesTheSelectedSeriesIntoViewer9)
{
    LoadSeries(4, 6);
    // Light grey images, so that a painted tile differs from an empty one.
    for (int32_t i = 1; i <= 6; ++i) {
        store.SetHDO(4, i, GlobalAlloc(0, 16), false);
        store.GetDataChange(4, i)->FrameCount = 1;
        store.GetDataStruct(4, i)->DisplayWidth = 64;
        store.GetDataStruct(4, i)->DisplayHeight = 64;
        store.GetControlStruct(4, i)->Width = 64;
        store.GetControlStruct(4, i)->Height = 64;
        BITMAPHANDLE& bitmap = *store.GetLeadBitmap(4, i, 0);
        ASSERT_EQ(L_InitBitmap(&bitmap, sizeof(BITMAPHANDLE), 64, 64, 8), LEAD_SUCCESS);
        ASSERT_EQ(L_AllocateBitmap(&bitmap, 1), LEAD_SUCCESS);
        std::fill(bitmap.Data.begin(), bitmap.Data.end(), uint8_t(200));
    }
    form->Layouts->SetMonitorLayout(0, 3);
    V(0, 2)->SeriesSlot = 4;
    // Viewer 2 is not among the viewers of layout 13, so the selection cannot stay on it: its
    // series has to move to viewer 9.
    form->ViewerGrid->SelectViewport(V(0, 2), nullptr, false, false);
    ASSERT_EQ(form->ViewerGrid->GetActiveViewport(), V(0, 2));

    form->Layouts->SetMonitorLayout(0, 13);
    EXPECT_EQ(V(0, 9)->SeriesSlot, 4);
    EXPECT_EQ(form->ViewerGrid->GetActiveViewport(), V(0, 9));
    EXPECT_TRUE(V(0, 2)->isHidden());
    // It shows the series it took over (grey 200), not its empty viewport.
    const QImage shown = V(0, 9)->PAN_TEMP_1->Picture();
    ASSERT_FALSE(shown.isNull());
    EXPECT_GT(qGray(shown.pixel(shown.width() / 2, shown.height() / 2)), 100);
    EXPECT_FALSE(V(0, 2)->Selected);
    EXPECT_EQ(LastActiveSeries, 4);
    EXPECT_EQ(LastActiveImage, 1);
}

TEST_F(MonitorLayouts, DesignedLayoutKeepsASelectionAmongTheDesignedViewers)
{
    LoadSeries(4, 6);
    LoadSeries(6, 6);
    form->Layouts->SetMonitorLayout(0, 13);
    V(0, 9)->SeriesSlot = 4;
    V(0, 11)->SeriesSlot = 6;
    form->ViewerGrid->SelectViewport(V(0, 11), nullptr, false, false);
    // Layout 13 is in force already, so without the flag the next call would do nothing. Viewer 11
    // belongs to the layout, so its series must not be copied into viewer 9, although the
    // selection still goes there.
    ForceLayout = true;
    form->Layouts->SetMonitorLayout(0, 13);
    EXPECT_EQ(V(0, 9)->SeriesSlot, 4);
    EXPECT_EQ(V(0, 11)->SeriesSlot, 6);
    EXPECT_EQ(form->ViewerGrid->GetActiveViewport(), V(0, 9));
}

// Prepares a 2 x 2 grid in which viewer 2 is selected and differs from viewer 0 in series, tile
// layout and scroll position, so that a swap and its reversal can be seen in all three.
class SingleView : public MonitorLayouts
{
protected:
    void SetUp() override
    {
        MonitorLayouts::SetUp();
        LoadSeries(2, 3);
        LoadSeries(4, 20);
        form->Layouts->SetMonitorLayout(0, 3);
        V(0, 0)->SeriesSlot = 2;
        V(0, 2)->SeriesSlot = 4;
        V(0, 2)->TileLayoutCode = 5;
        V(0, 2)->LayoutTiles(5);
        V(0, 2)->ScrollBar1->SetRange(0, 8);
        V(0, 2)->ScrollBar1->SetPosition(3);
        form->ViewerGrid->SelectViewport(V(0, 2), nullptr, false, false);
    }

    void ExpectGridRestored()
    {
        EXPECT_EQ(V(0, 0)->SeriesSlot, 2);
        EXPECT_EQ(V(0, 0)->TileLayoutCode, 1);
        EXPECT_EQ(V(0, 2)->SeriesSlot, 4);
        EXPECT_EQ(V(0, 2)->TileLayoutCode, 5);
        EXPECT_EQ(V(0, 2)->ScrollBar1->Position(), 3);
        // An empty SwapFirst shows that no swap is left outstanding.
        EXPECT_EQ(Frame(0)->SwapFirst, nullptr);
        EXPECT_EQ(ShownViewers(0), (std::vector<int32_t>{0, 1, 2, 3}));
    }
};

TEST_F(SingleView, ShowsTheSelectedViewersContentInTheFirstAndGivesItBack)
{
    form->Layouts->SetMonitorLayout(0, 0);
    EXPECT_EQ(ShownViewers(0), std::vector<int32_t>{0});
    // The contents are exchanged, not copied: viewer 0 gets series 4 with tile code 5, and viewer
    // 2 holds viewer 0's series 2 and tile code 1 until the grid comes back.
    EXPECT_EQ(V(0, 0)->SeriesSlot, 4);
    EXPECT_EQ(V(0, 0)->TileLayoutCode, 5);
    EXPECT_EQ(V(0, 0)->ScrollBar1->Position(), 3);
    EXPECT_EQ(V(0, 2)->SeriesSlot, 2);
    EXPECT_EQ(V(0, 2)->TileLayoutCode, 1);

    form->Layouts->SetMonitorLayout(0, 3);
    ExpectGridRestored();
}

TEST_F(SingleView, TheDoubleClickToggleGoesAndComesBack)
{
    form->Layouts->ToggleMonitorLayout(V(0, 2));
    EXPECT_EQ(Frame(0)->Tag, 0);
    EXPECT_EQ(V(0, 0)->SeriesSlot, 4);
    // The second toggle is made on viewer 0, the one visible in single view, and goes back to the
    // code in use before the first.
    form->Layouts->ToggleMonitorLayout(V(0, 0));
    EXPECT_EQ(Frame(0)->Tag, 3);
    ExpectGridRestored();
}

TEST_F(MonitorLayouts, ToggleReturnsToADesignedLayoutThroughTheDesignedEngine)
{
    LoadSeries(4, 6);
    LoadSeries(6, 6);
    form->Layouts->SetMonitorLayout(0, 15);
    // Viewer 0 is not shown in layout 15 but still holds a series, which has to be back in it
    // after it has shown viewer 9's content.
    V(0, 0)->SeriesSlot = 6;
    V(0, 9)->SeriesSlot = 4;
    form->ViewerGrid->SelectViewport(V(0, 9), nullptr, false, false);

    devodirtest::LogCapture log(QV_LOG_WARN);
    form->Layouts->ToggleMonitorLayout(V(0, 9));
    EXPECT_EQ(Frame(0)->Tag, 0);
    EXPECT_EQ(V(0, 0)->SeriesSlot, 4);
    form->Layouts->ToggleMonitorLayout(V(0, 0));
    EXPECT_EQ(Frame(0)->Tag, 15);
    EXPECT_EQ(ShownViewers(0), (std::vector<int32_t>{9, 10, 11, 12}));
    EXPECT_EQ(V(0, 9)->SeriesSlot, 4);
    EXPECT_EQ(V(0, 0)->SeriesSlot, 6);
    // Looks for the warning that the regular engine logs for a code it cannot arrange.
    EXPECT_EQ(log.count("has no arrangement"), 0u);
}

class CodesWithoutArrangement : public MonitorLayouts, public ::testing::WithParamInterface<int32_t>
{
};

TEST_P(CodesWithoutArrangement, KeepTheLayoutInTheRegularEngineAndWarn)
{
    form->Layouts->SetMonitorLayout(0, 3);
    const QRect before = Bounds(V(0, 1));
    devodirtest::LogCapture log(QV_LOG_WARN);

    // Calls the regular engine directly, because SetMonitorLayout would send a code such as 11 to
    // the designed engine.
    form->Layouts->SetMonitorViewPortsSym(0, GetParam());
    EXPECT_EQ(Frame(0)->Tag, 3);
    EXPECT_EQ(ShownViewers(0), (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(Bounds(V(0, 1)), before);
    EXPECT_EQ(SplitterCount(0), 2);
    EXPECT_EQ(log.count("[WARN ]"), 1u);
    EXPECT_EQ(log.count("layout " + std::to_string(GetParam()) + " has no arrangement"), 1u);

    // Reached through the toggle from single view.
    form->Layouts->SetMonitorLayout(0, 0);
    // Overwrites the remembered code, so the toggle tries to leave single view for a layout that
    // cannot be drawn and has to stay at 0.
    Frame(0)->LastLayoutCode = GetParam();
    form->Layouts->ToggleMonitorLayout(V(0, 0));
    EXPECT_EQ(Frame(0)->Tag, 0);
    EXPECT_EQ(ShownViewers(0), std::vector<int32_t>{0});
}

INSTANTIATE_TEST_SUITE_P(Codes, CodesWithoutArrangement, ::testing::Values(4, 5, 11));

TEST_F(MonitorLayouts, Code11GoesToTheDesignedEngineWhichMovesNoViewer)
{
    form->Layouts->SetMonitorLayout(0, 3);
    const QRect before = Bounds(V(0, 1));
    form->Layouts->SetMonitorLayout(0, 11);
    // Unlike the regular engine, which keeps the old Tag for 11, this way records the new code
    // while the viewers stay where layout 3 put them.
    EXPECT_EQ(Frame(0)->Tag, 11);
    EXPECT_EQ(ShownViewers(0), (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(Bounds(V(0, 1)), before);
    EXPECT_EQ(SplitterCount(0), 0);   // the decorations went with the old layout
}

TEST_F(MonitorLayouts, DesignedWarningPanelSitsAtTheBottom)
{
    ViewportExtraStripHeight = 18;
    ViewportWarningText = "Kein Befund";
    form->Layouts->SetMonitorLayout(0, 13);
    auto* panel = Frame(0)->findChild<QWidget*>("BefundWarning", Qt::FindDirectChildrenOnly);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->geometry(), QRect(1, 1080 - 18, 1919, 18));
    ForceLayout = true;
    form->Layouts->SetMonitorLayout(0, 3);
    EXPECT_EQ(Frame(0)->findChild<QWidget*>("BefundWarning", Qt::FindDirectChildrenOnly), nullptr);
    ViewportWarningText.clear();
}

TEST_F(MonitorLayouts, RegularWarningStripAndLabelFollowTheMonitorLaidOutLast)
{
    FreeMonitors();
    SetMonitors({Record(0, 0, 0, 1920, 1080), Record(1, 1920, 0, 1600, 1200, 1)});
    MakeMonitors();
    ViewportExtraStripHeight = 18;
    ViewportWarningText = "Kein Befund";

    form->Layouts->SetMonitorLayout(0, 3);
    auto* label = Frame(0)->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->geometry(), QRect(201, 0, 1920 - 1 - 400, 18));
    EXPECT_EQ(label->text(), QString("Kein Befund"));
    TImage* strip = nullptr;
    // The strip is recognised by its type and its Tag of -1000 among the frame's direct children.
    // If several matched, the last would be taken.
    for (QWidget* child : Frame(0)->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (auto* image = dynamic_cast<TImage*>(child); image != nullptr && image->Tag == -1000)
            strip = image;
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->geometry(), QRect(0, 0, 1920, 20));

    // The side panel sits at the left of monitor 1 (it does not auto-hide):
    // the label starts 200 px after it.
    SidePanelAutoHide = false;
    SidePanelWidth = 300;
    form->Layouts->SetMonitorLayout(1, 3);
    // The label and strip found on monitor 0 are the same objects, moved to monitor 1's frame, so
    // the pointers from above stay usable.
    EXPECT_EQ(label->parentWidget(), Frame(1));
    EXPECT_EQ(strip->parentWidget(), Frame(1));
    // The panel takes 300 - 1 = 299, so the label starts at 499 and is 1600 - 299 - 400 = 901
    // wide.
    EXPECT_EQ(label->geometry(), QRect(299 + 200, 0, 1600 - 299 - 400, 18));
    EXPECT_EQ(strip->geometry(), QRect(0, 0, 1600, 20));
    ViewportWarningText.clear();
}
