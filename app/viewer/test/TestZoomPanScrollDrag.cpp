// The zoom, pan and scroll drags through real mouse events on a shown
// viewer's tile: the zoom follows the vertical distance from the press within
// its limits, a pan writes from its second move on, and the three scroll
// modes step, measure or place the scroll bar.

#include "MouseTestSupport.h"

#include "ImageStoreState.h"
#include "SettingsGlobals.h"
#include "TElScrollBar.h"

#include <cmath>
#include <vector>

namespace {

using mousetest::MouseFixture;
using viewertest::ScopedGlobal;

class DragFixture : public MouseFixture
{
protected:
    static void drag(TFORM_MAIN* viewer, QPoint at, Qt::MouseButtons held = Qt::LeftButton)
    {
        send(viewer->PAN_TEMP_1, QEvent::MouseMove, Qt::NoButton, held, {}, at);
    }
    static void hover(TFORM_MAIN* viewer, QPoint at)
    {
        send(viewer->PAN_TEMP_1, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, {}, at);
    }
    // Press, a first move that records the start, the moves, the release
    // and the move that ends the gesture.
    void gesture(TFORM_MAIN* viewer, QPoint start, const std::vector<QPoint>& moves)
    {
        press(viewer->PAN_TEMP_1, Qt::LeftButton, start);
        drag(viewer, start);
        for (const QPoint& at : moves)
            drag(viewer, at);
        release(viewer->PAN_TEMP_1, Qt::LeftButton, moves.empty() ? start : moves.back());
    }
    double percent(int32_t image)
    {
        const DataChange& c = *store.GetDataChange(0, image);
        return c.FitPercent + TFORM_MAIN::RelativeToPixels(tileWidth, c.ZoomOffset);
    }

    int32_t tileWidth = 0;
    ScopedGlobal<int32_t> minX{MouseMoveMinDistanceX, 4};
    ScopedGlobal<int32_t> minY{MouseMoveMinDistanceY, 4};
    ScopedGlobal<bool> hideMenu{HideTopMenu, false};
    ScopedGlobal<bool> sidePanels{SidePanelAutoHide, false};
};

TEST_F(DragFixture, SmallMovesStartNoZoomAndTheZoomStaysWithinItsLimits)
{
    TFORM_MAIN* viewer = selectedViewer(3);
    tileWidth = viewer->PAN_TEMP_1->width();
    CurrentMouseTool = MouseTool{12};
    const double fit = store.GetDataChange(0, 1)->FitPercent;
    ASSERT_GT(fit, 0.0);
    const QPoint start(100, 100);
    press(viewer->PAN_TEMP_1, Qt::LeftButton, start);
    drag(viewer, start);
    drag(viewer, start + QPoint(3, 3));
    EXPECT_FALSE(viewer->ZoomDrag);
    EXPECT_DOUBLE_EQ(store.GetDataChange(0, 1)->ZoomOffset, 0.0);

    drag(viewer, start + QPoint(0, 50));
    EXPECT_TRUE(viewer->ZoomDrag);
    EXPECT_NEAR(percent(1), fit + 50, 1.0);
    drag(viewer, start + QPoint(0, -5000));
    EXPECT_NEAR(percent(1), 2.0, 1.0);
    drag(viewer, start + QPoint(0, 20000));
    EXPECT_NEAR(percent(1), 5000.0, 1.0);
    EXPECT_LE(percent(1), 5000.0);
    release(viewer->PAN_TEMP_1, Qt::LeftButton, start);
    hover(viewer, start);
    EXPECT_FALSE(viewer->ZoomDrag);
}

// Not CT or MR: the zoom reaches the tile's image and the images that follow
// the series; with every image following, the whole series.
TEST_F(DragFixture, TheZoomReachesTheTileImageOrTheWholeSeries)
{
    for (const bool whole : {false, true}) {
        SCOPED_TRACE(whole);
        TFORM_MAIN* viewer = selectedViewer(3);
        tileWidth = viewer->PAN_TEMP_1->width();
        CurrentMouseTool = MouseTool{12};
        for (int32_t image = 1; image <= 3; ++image) {
            store.GetDataChange(0, image)->ActiveImage = false;
            store.GetDataChange(0, image)->FollowsSeriesChanges = whole;
        }
        gesture(viewer, {100, 100}, {{100, 140}});
        hover(viewer, {100, 100});
        EXPECT_NE(store.GetDataChange(0, 1)->ZoomOffset, 0.0);
        for (int32_t image : {2, 3})
            EXPECT_EQ(store.GetDataChange(0, image)->ZoomOffset != 0.0, whole) << image;
        world.viewers[0][0] = nullptr;
        delete viewer;
        store.UnloadSeries(0);
    }
}

TEST_F(DragFixture, APanWritesFromItsSecondMove)
{
    TFORM_MAIN* viewer = selectedViewer(1);
    const int32_t width = viewer->PAN_TEMP_1->width();
    CurrentMouseTool = MouseTool{3};
    const QPoint start(100, 100);
    press(viewer->PAN_TEMP_1, Qt::LeftButton, start);
    drag(viewer, start);
    drag(viewer, start + QPoint(4, 0));
    EXPECT_TRUE(viewer->PanDrag);
    EXPECT_EQ(store.GetDataChange(0, 1)->PanX, 0);   // the first pan move writes nothing
    drag(viewer, start + QPoint(44, 0));
    EXPECT_NEAR(TFORM_MAIN::PanToPixels(width, store.GetDataChange(0, 1)->PanX), -40.0, 1.0);
    EXPECT_EQ(store.GetDataChange(0, 1)->PanY, 0);
    release(viewer->PAN_TEMP_1, Qt::LeftButton, start);
    hover(viewer, start);
    EXPECT_FALSE(viewer->PanDrag);
}

TEST_F(DragFixture, ScrollModesStepMeasureOrPlaceTheBar)
{
    struct Case
    {
        int32_t mode;
        int32_t count;
        int32_t startPosition;
        int32_t pressY;
        std::vector<int32_t> moveYs;
        int32_t expected;   // -1: the bar's maximum
    };
    const std::vector<Case> cases{
        {2, 5, 4, 100, {110, 120}, -1},   // down on the last image stays there
        {2, 5, 2, 100, {110}, 3},         // one step per move
        {2, 5, 0, 100, {90, 80}, 0},      // up on the first image stays there
        {0, 10, 0, 100, {107}, 3},        // 7 px at 2 px per step
        {3, 10, 2, 100, {150, 200}, 2},   // an unknown mode moves nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " start " << c.startPosition);
        ScopedGlobal<int32_t> mode{ScrollMode, c.mode};
        ScopedGlobal<int32_t> mapping{ScrollSpeedMapping, 2};
        TFORM_MAIN* viewer = selectedViewer(c.count);
        CurrentMouseTool = MouseTool{23};
        viewer->ScrollBar1->SetPosition(c.startPosition);
        std::vector<QPoint> moves;
        for (int32_t y : c.moveYs)
            moves.emplace_back(50, y);
        gesture(viewer, {50, c.pressY}, moves);
        const int32_t expected = c.expected == -1 ? viewer->ScrollBar1->Max() : c.expected;
        EXPECT_EQ(viewer->ScrollBar1->Position(), expected);
        const int32_t reference = viewer->ScrollBar1->Position() + 1;
        for (int32_t image = 1; image <= c.count; ++image)
            EXPECT_EQ(store.GetDataChange(0, image)->ActiveImage, image == reference) << image;
        hover(viewer, {50, 50});
        EXPECT_FALSE(viewer->ScrollDrag);
        EXPECT_EQ(CurrentMouseMoveAction, 0);
        world.viewers[0][0] = nullptr;
        delete viewer;
        store.UnloadSeries(0);
    }
}

// On a multi-frame image the scroll drag steps the image's frames, within
// its first and last frame.
TEST_F(DragFixture, AMultiFrameImageStepsItsFramesWithinItsRange)
{
    struct Case
    {
        int32_t mode;
        int32_t startFrame;
        std::vector<int32_t> moveYs;
        int32_t expected;
    };
    const std::vector<Case> cases{
        {2, 0, {90, 80}, 0},     // up on the first frame stays there
        {2, 0, {110, 120}, 2},   // one frame per move
        {2, 2, {110}, 2},        // down on the last frame stays there
        {0, 0, {107}, 2},        // 3 steps at 2 px per step, cut at the last frame
        {0, 2, {95}, 0},         // 2 steps up
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " from frame " << c.startFrame);
        ScopedGlobal<int32_t> mode{ScrollMode, c.mode};
        ScopedGlobal<int32_t> mapping{ScrollSpeedMapping, 2};
        makeImages(0, 1, 64, 64, 3, true);
        TFORM_MAIN* viewer = makeViewer(1, 0, 400, 300);
        viewer->UpdateScrollRange();
        form->ViewerGrid->SelectViewport(viewer, nullptr, false, false);
        store.GetDataChange(0, 1)->CurrentFrame.store(c.startFrame);
        viewer->RepaintTiles(0, true);
        CurrentMouseTool = MouseTool{23};
        std::vector<QPoint> moves;
        for (int32_t y : c.moveYs)
            moves.emplace_back(50, y);
        gesture(viewer, {50, 100}, moves);
        EXPECT_EQ(store.GetDataChange(0, 1)->CurrentFrame.load(), c.expected);
        EXPECT_EQ(viewer->ScrollBar1->Position(), 0);
        hover(viewer, {50, 50});
        EXPECT_FALSE(viewer->ScrollDrag);
        world.viewers[0][0] = nullptr;
        delete viewer;
        store.UnloadSeries(0);
    }
}

TEST_F(DragFixture, AbsoluteScrollMapsTheTileHeightOntoTheSeries)
{
    ScopedGlobal<int32_t> mode{ScrollMode, 1};
    ScopedGlobal<int32_t> border{ScrollBorder, 30};
    TFORM_MAIN* viewer = selectedViewer(100, 1, 400, 340);
    const int32_t height = viewer->PAN_TEMP_1->height();
    CurrentMouseTool = MouseTool{23};
    press(viewer->PAN_TEMP_1, Qt::LeftButton, {50, 100});
    drag(viewer, {50, 100});
    drag(viewer, {50, 30});
    EXPECT_EQ(viewer->ScrollBar1->Position(), 0);
    drag(viewer, {50, height - 30});
    EXPECT_EQ(viewer->ScrollBar1->Position(), viewer->ScrollBar1->Max());
    release(viewer->PAN_TEMP_1, Qt::LeftButton, {50, 50});
    hover(viewer, {50, 50});
}

// A tile no higher than its two borders divides by 50 instead of nothing.
TEST_F(DragFixture, AbsoluteScrollOnATileOfOnlyBordersStillWorks)
{
    ScopedGlobal<int32_t> mode{ScrollMode, 1};
    TFORM_MAIN* viewer = selectedViewer(100, 1, 400, 340);
    ScopedGlobal<int32_t> border{ScrollBorder, (viewer->PAN_TEMP_1->height() + 1) / 2};
    CurrentMouseTool = MouseTool{23};
    press(viewer->PAN_TEMP_1, Qt::LeftButton, {50, 10});
    drag(viewer, {50, 10});
    drag(viewer, {50, ScrollBorder + 25});   // half of 50 over 100 images
    EXPECT_EQ(viewer->ScrollBar1->Position(), 50);
    release(viewer->PAN_TEMP_1, Qt::LeftButton, {50, 50});
    hover(viewer, {50, 50});
}

TEST_F(DragFixture, AnEdgeDragSetsTheStrengthFromTheVerticalDistance)
{
    struct Case
    {
        int32_t kernel;
        int32_t strength;
        int32_t dx;
        int32_t thirtieths;   // of the tile height, downward
        int32_t expectedKernel;
        int32_t expectedStrength;
    };
    const std::vector<Case> cases{
        {12, 5, 0, 1, 12, 6},   {12, 5, 0, -2, 12, 3},  {12, 5, 200, 0, 12, 5},
        {40, 5, 0, 1, 32, 6},   {0, 5, 0, 1, 1, 6},     {12, 60, 0, 25, 12, 64},
        {12, 5, 0, -20, 12, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kernel << " " << c.strength << " " << c.thirtieths);
        TFORM_MAIN* viewer = selectedViewer(3, 1, 400, 640);
        const int32_t height = viewer->PAN_TEMP_1->height();
        CurrentMouseTool = MouseTool{14};
        SerieBilder& record = *store.GetSerieBilder(0);
        record.EdgeDivisor = c.kernel;
        record.EdgeStrength = c.strength;
        // Just past the step, so that the cut to whole steps cannot miss it.
        const int32_t dy = c.thirtieths == 0 ? 0 : (c.thirtieths * height) / 30 + (c.thirtieths > 0 ? 1 : -1);
        const QPoint start(100, height / 2);
        gesture(viewer, start, {start + QPoint(c.dx, c.dx == 0 ? dy : 5)});
        EXPECT_TRUE(record.EdgeEnhancement);
        EXPECT_EQ(record.EdgeDivisor, c.expectedKernel);
        EXPECT_EQ(record.EdgeStrength, c.expectedStrength);
        EXPECT_TRUE(store.GetDataChange(0, 1)->EdgeApplied);
        hover(viewer, start);
        EXPECT_FALSE(viewer->EdgeDrag);
        EXPECT_FALSE(store.GetDataChange(0, 1)->EdgeRedo);
        for (int32_t image : {2, 3})
            EXPECT_TRUE(store.GetDataChange(0, image)->EdgeRedo) << image;
        world.viewers[0][0] = nullptr;
        delete viewer;
        store.UnloadSeries(0);
    }
}

// A drag ends with its button: a pointer that leaves for another window
// at once (the cine form, the band) sends this viewer no further move, and
// the drag's flag must not outlive the release. The paint of the next image
// made active then refreshes the other viewports' scout lines, which a
// running drag would hold back.
struct ReleasedDragCase
{
    const char* Name;
    int32_t Tool;
    bool TFORM_MAIN::*Flag;
};

class ReleasedDrag : public DragFixture, public ::testing::WithParamInterface<ReleasedDragCase>
{
protected:
    ScopedGlobal<int32_t> activeSeries{LastActiveSeries, -1};
    ScopedGlobal<int32_t> activeImage{LastActiveImage, -1};
    ScopedGlobal<bool> atOnce{RedrawImagesAsynchrone, false};
    ScopedGlobal<bool> later{ScoutRedrawAsynchrone, false};
    ScopedGlobal<int32_t> mode{ScrollMode, 2};
};

TEST_P(ReleasedDrag, TheReleaseEndsTheDragAndTheNextImageRefreshesTheScoutLines)
{
    TFORM_MAIN* viewer = selectedViewer(10);
    std::vector<int32_t> refreshed;
    viewer->RefreshScoutLinesCall = [&](int32_t except, std::vector<TFORM_MAIN*>*) {
        refreshed.push_back(except);
    };
    CurrentMouseTool = MouseTool{GetParam().Tool};
    const QPoint start(100, 100);
    press(viewer->PAN_TEMP_1, Qt::LeftButton, start);
    drag(viewer, start);
    drag(viewer, start + QPoint(0, 10));
    drag(viewer, start + QPoint(0, 20));
    ASSERT_TRUE(viewer->*GetParam().Flag) << "the drag did not start";
    release(viewer->PAN_TEMP_1, Qt::LeftButton, start + QPoint(0, 20));
    EXPECT_FALSE(viewer->*GetParam().Flag) << "the drag runs on after its release";

    // One line down, as a wheel notch or a cine step moves the bar.
    refreshed.clear();
    const int32_t shown = viewer->ScrollBar1->Position() + 2;
    int32_t position = viewer->ScrollBar1->Position() + 1;
    bool doChange = true;
    viewer->ScrollBar1Scroll(escLineDown, position, doChange);
    ASSERT_EQ(viewer->TileImageIndex(viewer->PAN_TEMP_1), shown);
    EXPECT_TRUE(store.GetDataChange(0, shown)->ActiveImage);
    EXPECT_EQ(LastActiveImage, shown);
    EXPECT_EQ(refreshed, std::vector<int32_t>{0}) << "the other viewports' scout lines were not refreshed";
}

INSTANTIATE_TEST_SUITE_P(Tools, ReleasedDrag,
                         ::testing::Values(ReleasedDragCase{"Pan", 3, &TFORM_MAIN::PanDrag},
                                           ReleasedDragCase{"Zoom", 12, &TFORM_MAIN::ZoomDrag},
                                           ReleasedDragCase{"Scroll", 23, &TFORM_MAIN::ScrollDrag},
                                           ReleasedDragCase{"Edge", 14, &TFORM_MAIN::EdgeDrag}),
                         [](const ::testing::TestParamInfo<ReleasedDragCase>& info) {
                             return info.param.Name;
                         });

} // namespace
