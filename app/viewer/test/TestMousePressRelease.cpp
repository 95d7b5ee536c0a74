// The press and the release on a tile: viewport selection, zoom while held,
// the image marks, the scout inset's buttons, the right click that opens the
// navigation window, the 3D navigation marks, and the scout-line refresh and
// window presets across viewports.

#include "MouseTestSupport.h"
#include "ViewportWindowPresets.h"

#include "DevodirTestSupport.h"
#include "ImageStoreState.h"
#include "ImageStoreRecords.h"
#include "LayoutMetrics.h"
#include "TChangeCWForm.h"
#include "TElTree.h"
#include "TScreen.h"
#include "TVistaOptik.h"
#include "ViewerControllerCalls.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

using mousetest::MouseFixture;
using viewertest::ScopedGlobal;

// The zoom of an image in percent (fit plus offset).
double zoomOf(TFORM_MAIN* viewer, DataChange& c)
{
    return c.FitPercent + TFORM_MAIN::RelativeToPixels(viewer->PAN_TEMP_1->width(), c.ZoomOffset);
}

void setZoom(TFORM_MAIN* viewer, DataChange& c, double percent)
{
    c.ZoomOffset = TFORM_MAIN::PixelsToRelative(viewer->PAN_TEMP_1->width(), percent - c.FitPercent);
}

TEST_F(MouseFixture, ALeftPressOnAnotherViewportOnlySelectsIt)
{
    TFORM_MAIN* a = selectedViewer(3);
    TFORM_MAIN* b = makeViewer(1, 0, 300, 300, 1);
    b->move(450, 0);
    press(b->PAN_TEMP_1, Qt::LeftButton, {20, 20}, Qt::ControlModifier);
    EXPECT_EQ(form->ViewerGrid->GetActiveViewport(), b);
    EXPECT_FALSE(change(0, 1).Marked);   // the Ctrl binding did not act
    release(b->PAN_TEMP_1, Qt::LeftButton, {20, 20}, Qt::ControlModifier);
    {
        ScopedGlobal<bool> noFastChange(FastVPChange, false);
        press(a->PAN_TEMP_1, Qt::LeftButton, {20, 20}, Qt::ControlModifier);
        EXPECT_EQ(form->ViewerGrid->GetActiveViewport(), b);
        EXPECT_FALSE(change(0, 1).Marked);
        send(a->PAN_TEMP_1, QEvent::MouseButtonRelease, Qt::LeftButton, {}, Qt::ControlModifier, {20, 20});
    }
}

TEST_F(MouseFixture, RealEventsRecordTheirKeysAndButtons)
{
    TFORM_MAIN* viewer = selectedViewer(1);
    // A right press while the left button is held, with Alt and the Meta key
    // (which is not Ctrl).
    press(viewer->PAN_TEMP_1, Qt::RightButton, {30, 40}, Qt::AltModifier | Qt::MetaModifier, Qt::LeftButton);
    EXPECT_EQ(LastMousePress.Shift, (TShiftState{ssAlt, ssLeft, ssRight}));
    EXPECT_EQ(LastMousePress.Tile, viewer->PAN_TEMP_1);
    EXPECT_EQ(LastMousePress.X, 30);
    EXPECT_EQ(LastMousePress.Y, 40);
    EXPECT_EQ(RightPressPoint.X, 30);
    release(viewer->PAN_TEMP_1, Qt::RightButton, {30, 40}, Qt::AltModifier, Qt::LeftButton);
    release(viewer->PAN_TEMP_1, Qt::LeftButton, {30, 40});
    press(viewer->PAN_TEMP_1, Qt::MiddleButton, {5, 6}, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(LastMousePress.Shift, (TShiftState{ssCtrl, ssShift, ssMiddle}));
    EXPECT_EQ(RightPressPoint.X, 0);
    release(viewer->PAN_TEMP_1, Qt::MiddleButton, {5, 6}, Qt::ControlModifier | Qt::ShiftModifier);
}

TEST_F(MouseFixture, CtrlClickTogglesOneMarkShiftClickMarksARange)
{
    TFORM_MAIN* viewer = selectedViewer(4, 5);   // 2 x 2 tiles, image 1 active
    TImage* tile2 = viewer->FindTile(2);
    press(tile2, Qt::LeftButton, {5, 5}, Qt::ControlModifier);
    release(tile2, Qt::LeftButton, {5, 5}, Qt::ControlModifier);
    EXPECT_TRUE(change(0, 2).Marked);
    EXPECT_FALSE(change(0, 1).Marked);
    press(tile2, Qt::LeftButton, {5, 5}, Qt::ControlModifier);
    release(tile2, Qt::LeftButton, {5, 5}, Qt::ControlModifier);
    EXPECT_FALSE(change(0, 2).Marked);

    // Active image 1 to pressed image 3.
    form->ViewerGrid->SelectViewport(viewer, viewer->FindTile(1), false, false);
    press(viewer->FindTile(3), Qt::LeftButton, {5, 5}, Qt::ShiftModifier);
    release(viewer->FindTile(3), Qt::LeftButton, {5, 5}, Qt::ShiftModifier);
    EXPECT_EQ((std::vector<bool>{change(0, 1).Marked, change(0, 2).Marked, change(0, 3).Marked, change(0, 4).Marked}),
              (std::vector<bool>{true, true, true, false}));
    // The other way round: active image 4 down to image 2.
    for (int32_t i = 1; i <= 4; ++i)
        change(0, i).Marked = false;
    form->ViewerGrid->SelectViewport(viewer, viewer->FindTile(4), false, false);
    press(tile2, Qt::LeftButton, {5, 5}, Qt::ShiftModifier | Qt::ControlModifier);
    release(tile2, Qt::LeftButton, {5, 5}, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ((std::vector<bool>{change(0, 1).Marked, change(0, 2).Marked, change(0, 3).Marked, change(0, 4).Marked}),
              (std::vector<bool>{false, true, true, true}));
}

TEST_F(MouseFixture, ZoomWhileHeldStepsAndStopsAtTheLargestZoom)
{
    TFORM_MAIN* viewer = selectedViewer(1);
    viewer->SetMouseStatus(MouseTool{1}, nullptr);
    DataChange& c = change(0, 1);
    ASSERT_GT(c.FitPercent, 0.0);
    const std::vector<std::pair<double, int32_t>> steps{{48.2, 50}, {50.2, 53}, {4990.2, 5000}, {5000.0, 5000}};
    for (const auto& [before, after] : steps) {
        setZoom(viewer, c, before);
        c.PanX = 0;
        c.PanY = 0;
        const QPoint centre(viewer->PAN_TEMP_1->width() / 2, viewer->PAN_TEMP_1->height() / 2);
        press(viewer->PAN_TEMP_1, Qt::LeftButton, centre);
        EXPECT_TRUE(viewer->ZoomWhileHeldRunning());
        EXPECT_FALSE(viewer->ToolExecutionTimer->Enabled());
        release(viewer->PAN_TEMP_1, Qt::LeftButton, centre);
        EXPECT_FALSE(viewer->ZoomWhileHeldRunning());
        // The stored offset is a whole number of tile-relative units.
        EXPECT_EQ(static_cast<int32_t>(zoomOf(viewer, c) + 0.01), after) << before;
    }
}

TEST_F(MouseFixture, ZoomWhileHeldKeepsThePressedPixelInPlace)
{
    TFORM_MAIN* viewer = selectedViewer(1);
    viewer->SetMouseStatus(MouseTool{1}, nullptr);
    DataChange& c = change(0, 1);
    const QPoint at(120, 100);
    const QColor before = viewer->PAN_TEMP_1->Picture().pixelColor(at);
    const double startZoom = zoomOf(viewer, c);
    press(viewer->PAN_TEMP_1, Qt::LeftButton, at);
    viewer->ZoomRepeatTimerTimer();
    viewer->ZoomRepeatTimerTimer();
    EXPECT_TRUE(viewer->ZoomDrag);
    EXPECT_FALSE(viewer->Smooth);   // the passes paint fast
    EXPECT_GT(zoomOf(viewer, c), startZoom + 8.0);   // three steps
    release(viewer->PAN_TEMP_1, Qt::LeftButton, at);
    EXPECT_FALSE(viewer->ZoomDrag);
    EXPECT_TRUE(viewer->Smooth);   // the release repaints in full quality
    // The grey ramp tells the image column: the one under the press stayed.
    const QImage after = viewer->PAN_TEMP_1->Picture();
    int32_t nearest = 255;
    for (int32_t dx = -1; dx <= 1; ++dx)
        nearest = std::min(nearest, std::abs(after.pixelColor(at.x() + dx, at.y()).red() - before.red()));
    EXPECT_LE(nearest, 5);
}

// Where the grey along a row (or a column) first passes the middle between
// its values at `from` and at `to`: the edge between two flat areas; -1: no
// edge.
int32_t edgeAlongRow(const QImage& picture, int32_t y, int32_t from, int32_t to)
{
    const int a = qGray(picture.pixel(from, y));
    const int b = qGray(picture.pixel(to, y));
    for (int32_t x = from; x <= to && a != b; ++x)
        if (std::abs(qGray(picture.pixel(x, y)) - a) > std::abs(b - a) / 2)
            return x;
    return -1;
}

int32_t edgeAlongColumn(const QImage& picture, int32_t x, int32_t from, int32_t to)
{
    const int a = qGray(picture.pixel(x, from));
    const int b = qGray(picture.pixel(x, to));
    for (int32_t y = from; y <= to && a != b; ++y)
        if (std::abs(qGray(picture.pixel(x, y)) - a) > std::abs(b - a) / 2)
            return y;
    return -1;
}

TEST_F(MouseFixture, AZoomWhileHeldIsLoggedWithTheSeriesTheUserSees)
{
    TFORM_MAIN* viewer = selectedViewer(1);
    viewer->SetMouseStatus(MouseTool{1}, nullptr);
    // The store's slot is not the series number the user reads.
    SerieBilder* record = store.GetSerieBilder(viewer->SeriesSlot);
    ASSERT_NE(record, nullptr);
    record->SeriesNumber = viewer->SeriesSlot + 3;
    record->SeriesDescription = "Thorax Lunge";
    devodirtest::LogCapture log(QV_LOG_INFO);
    const QPoint at(120, 100);
    press(viewer->PAN_TEMP_1, Qt::LeftButton, at);
    viewer->ZoomRepeatTimerTimer();
    release(viewer->PAN_TEMP_1, Qt::LeftButton, at);
    EXPECT_EQ(1u, log.count("Zoomed in while held: 2 steps in the viewport of series " +
                            std::to_string(viewer->SeriesSlot + 3) + " \"Thorax Lunge\""))
        << log.text();
}

TEST_F(MouseFixture, ZoomWhileHeldKeepsTheImagePointUnderThePress)
{
    TFORM_MAIN* viewer = selectedViewer(1);
    // Four quadrants of their own grey that meet at an off-centre corner of
    // the image (column 20, row 24).
    BITMAPHANDLE& bitmap = *store.GetLeadBitmap(0, 1, 0);
    for (int32_t r = 0; r < 64; ++r) {
        std::vector<uint8_t> row(64);
        for (int32_t x = 0; x < 64; ++x)
            row[static_cast<size_t>(x)] = static_cast<uint8_t>((r < 24 ? 40 : 160) + (x < 20 ? 0 : 50));
        L_PutBitmapRow(&bitmap, row.data(), r, 64);
    }
    viewer->FreePaintDC();
    viewer->RepaintTiles(0, true);
    viewer->SetMouseStatus(MouseTool{1}, nullptr);
    const QImage before = viewer->PAN_TEMP_1->Picture().copy();

    // Where the picture shows the corner: the image fills the tile's height
    // and lies in the middle; its edges a few pixels inside.
    int32_t left = 0;
    while (left < before.width() && qGray(before.pixel(left, 10)) == 0)
        ++left;
    const int32_t right = before.width() - 1 - left;
    const int32_t bottom = before.height() - 1;
    ASSERT_GT(left, 0);
    const QPoint corner(edgeAlongRow(before, 5, left + 3, right - 3), edgeAlongColumn(before, left + 5, 3, bottom - 3));
    ASSERT_GT(corner.x(), left + 20);
    ASSERT_GT(corner.y(), 20);
    ASSERT_GT(std::abs(corner.x() - before.width() / 2), 20);   // not the zoom's trivial fixed point
    ASSERT_GT(std::abs(corner.y() - before.height() / 2), 20);

    const double startZoom = zoomOf(viewer, change(0, 1));
    press(viewer->PAN_TEMP_1, Qt::LeftButton, corner);
    viewer->ZoomRepeatTimerTimer();
    viewer->ZoomRepeatTimerTimer();
    release(viewer->PAN_TEMP_1, Qt::LeftButton, corner);
    ASSERT_GT(zoomOf(viewer, change(0, 1)), startZoom + 8.0);   // three steps

    // The image pixel at the corner (column 20, the first row below the
    // edge) still lies under the press point, to a pixel: its left and top
    // edges in the rendered tile, and its far edges one image pixel on.
    const QImage after = viewer->PAN_TEMP_1->Picture();
    const double pixel = zoomOf(viewer, change(0, 1)) / 100.0;   // screen pixels per image pixel
    const int32_t edgeX = edgeAlongRow(after, corner.y() - 8, corner.x() - 40, corner.x() + 40);
    const int32_t edgeY = edgeAlongColumn(after, corner.x() - 8, corner.y() - 40, corner.y() + 40);
    ASSERT_GE(edgeX, 0);
    ASSERT_GE(edgeY, 0);
    EXPECT_LE(edgeX, corner.x() + 1) << edgeX << " vs " << corner.x();
    EXPECT_GE(edgeX + pixel, corner.x() - 1) << edgeX << " vs " << corner.x();
    EXPECT_LE(edgeY, corner.y() + 1) << edgeY << " vs " << corner.y();
    EXPECT_GE(edgeY + pixel, corner.y() - 1) << edgeY << " vs " << corner.y();
}

TEST_F(MouseFixture, ALostGrabEndsTheZoom)
{
    TFORM_MAIN* viewer = selectedViewer(1);
    viewer->SetMouseStatus(MouseTool{2}, nullptr);
    press(viewer->PAN_TEMP_1, Qt::LeftButton, {50, 50});
    ASSERT_TRUE(viewer->ZoomWhileHeldRunning());
    viewer->PAN_TEMP_1->releaseMouse();   // another window took it
    viewer->ZoomRepeatTimerTimer();
    EXPECT_FALSE(viewer->ZoomWhileHeldRunning());
    EXPECT_FALSE(viewer->ZoomDrag);
    release(viewer->PAN_TEMP_1, Qt::LeftButton, {50, 50});
}

TEST_F(MouseFixture, ACtSeriesZoomsEveryImage)
{
    TFORM_MAIN* viewer = selectedViewer(4, 5);
    std::strcpy(store.GetDataStruct(0, 1)->Modality, "CT");
    viewer->SetMouseStatus(MouseTool{1}, nullptr);
    press(viewer->FindTile(2), Qt::LeftButton, {10, 10});
    release(viewer->FindTile(2), Qt::LeftButton, {10, 10});
    for (int32_t i = 1; i <= 4; ++i)
        EXPECT_GT(change(0, i).ZoomOffset, 0.0) << i;
}

TEST_F(MouseFixture, AnotherSeriesZoomsOnlyTheActiveImageAndThoseFollowingTheSeries)
{
    TFORM_MAIN* viewer = selectedViewer(4, 5);
    std::strcpy(store.GetDataStruct(0, 1)->Modality, "CR");
    form->ViewerGrid->SelectViewport(viewer, viewer->FindTile(1), false, false);
    ASSERT_TRUE(change(0, 1).ActiveImage);
    change(0, 3).FollowsSeriesChanges = true;
    viewer->SetMouseStatus(MouseTool{1}, nullptr);
    // A press on an image neither active nor following: nothing zooms.
    press(viewer->FindTile(2), Qt::LeftButton, {10, 10});
    release(viewer->FindTile(2), Qt::LeftButton, {10, 10});
    for (int32_t i = 1; i <= 4; ++i)
        EXPECT_EQ(change(0, i).ZoomOffset, 0.0) << i;
    form->ViewerGrid->SelectViewport(viewer, viewer->FindTile(1), false,
                                     false); // the release selected image 2
    press(viewer->FindTile(1), Qt::LeftButton, {10, 10});
    release(viewer->FindTile(1), Qt::LeftButton, {10, 10});
    EXPECT_EQ((std::vector<bool>{change(0, 1).ZoomOffset > 0, change(0, 2).ZoomOffset > 0,
                                 change(0, 3).ZoomOffset > 0, change(0, 4).ZoomOffset > 0}),
              (std::vector<bool>{true, false, true, false}));
}

// ---- scout inset -------------------------------------------------------------------

TEST_F(MouseFixture, TheScoutInsetButtons)
{
    TFORM_MAIN* viewer = selectedViewer(2);
    makeImages(1, 2, 64, 64);   // the scout companion
    store.GetSerieBilder(0)->ScoutImage = 1;
    change(0, 1).ScoutCandidates = {"1", "2"};
    viewer->resize(viewer->width() + 512 - viewer->PAN_TEMP_1->width(), viewer->height());
    ASSERT_EQ(viewer->PAN_TEMP_1->width(), 512);
    viewer->ScoutInsetShown = true;
    // Each button repaints at the press already.
    std::vector<bool> repainted;
    auto click = [&](int32_t x, int32_t y) {
        viewer->LastPaintOutcome = TFORM_MAIN::PaintOutcome::Nothing;
        viewer->Smooth = false;
        press(viewer->PAN_TEMP_1, Qt::LeftButton, {x, y});
        repainted.push_back(viewer->LastPaintOutcome != TFORM_MAIN::PaintOutcome::Nothing && viewer->Smooth);
        release(viewer->PAN_TEMP_1, Qt::LeftButton, {x, y});
    };
    click(30, 10);   // back (S 128, U 64)
    EXPECT_EQ(store.GetSerieBilder(0)->ScoutImage, 2);
    click(100, 10);   // forward
    EXPECT_EQ(store.GetSerieBilder(0)->ScoutImage, 1);
    click(100, 25);   // below the buttons: nothing
    EXPECT_EQ(store.GetSerieBilder(0)->ScoutImage, 1);
    click(120, 10);   // hide
    EXPECT_FALSE(viewer->ScoutInsetShown);
    click(20, 10);   // show again
    EXPECT_TRUE(viewer->ScoutInsetShown);
    EXPECT_EQ(repainted, (std::vector<bool>{true, true, false, true, true}));
}

// ---- release -----------------------------------------------------------------------

TEST_F(MouseFixture, ARightClickOpensTheNavigationWindowInsideTheFrame)
{
    ScopedGlobal<bool> hide(HideTopMenu, false);
    ScopedGlobal<int32_t> band(MenuBandHeight, 100);
    TFORM_MAIN* viewer = selectedViewer(1, 1, 200, 300);
    viewer->move(800, 0);
    QWidget navigation;
    navigation.resize(300, 200);
    viewer->NavigationWindowCall = [&navigation] { return &navigation; };
    auto rightClick = [&](QPoint from, QPoint to) {
        navigation.hide();
        press(viewer->PAN_TEMP_1, Qt::RightButton, from);
        release(viewer->PAN_TEMP_1, Qt::RightButton, to);
        return navigation.isVisible();
    };
    EXPECT_FALSE(rightClick({50, 50}, {61, 50}));
    EXPECT_FALSE(rightClick({50, 50}, {50, 39}));
    EXPECT_TRUE(rightClick({50, 50}, {60, 40}));
    EXPECT_EQ(RightPressPoint.X, 0);
    // Centred on the viewer, then kept 10 px inside the right edge and below
    // the menu band.
    EXPECT_EQ(navigation.x(), frame->x() + 1000 - 300 - 10);
    EXPECT_EQ(navigation.y(), frame->y() + 100);
    {
        ScopedGlobal<bool> discMode(DiscMode, true);
        EXPECT_FALSE(rightClick({50, 50}, {50, 50}));
    }
    navigation.resize(500, 200);
    viewer->move(0, 0);
    EXPECT_TRUE(rightClick({50, 50}, {50, 50}));
    EXPECT_EQ(navigation.x(), frame->x() + 10);
}

TEST_F(MouseFixture, ARightClickOnAnotherViewportSelectsItAndOpensTheNavigationWindow)
{
    TFORM_MAIN* selected = selectedViewer(3);
    TFORM_MAIN* other = makeViewer(1, 0, 300, 300, 1);
    other->move(450, 0);
    QWidget navigation;
    navigation.resize(200, 100);
    other->NavigationWindowCall = [&navigation] { return &navigation; };
    ASSERT_EQ(form->ViewerGrid->GetActiveViewport(), selected);
    // A quick click: the release is already waiting when the press begins,
    // and the selection's repaints let it through in the middle of the press.
    auto quickRightClick = [&] {
        QCoreApplication::postEvent(other->PAN_TEMP_1,
                                    new QMouseEvent(QEvent::MouseButtonRelease, QPointF(42, 41),
                                                    other->PAN_TEMP_1->mapToGlobal(QPointF(42, 41)), Qt::RightButton,
                                                    Qt::NoButton, Qt::NoModifier));
        press(other->PAN_TEMP_1, Qt::RightButton, {40, 40});
        QCoreApplication::processEvents();
    };
    for (bool fastChange : {true, false}) {
        for (bool quick : {false, true}) {
            SCOPED_TRACE(std::string(fastChange ? "FastVPChange on" : "FastVPChange off") +
                         (quick ? ", quick click" : ""));
            ScopedGlobal<bool> fast(FastVPChange, fastChange);
            form->ViewerGrid->SelectViewport(selected, nullptr, true, true);
            navigation.hide();
            if (quick) {
                quickRightClick();
            } else {
                press(other->PAN_TEMP_1, Qt::RightButton, {40, 40});
                release(other->PAN_TEMP_1, Qt::RightButton, {42, 41});
            }
            EXPECT_EQ(form->ViewerGrid->GetActiveViewport(), other);
            EXPECT_TRUE(navigation.isVisible());
            EXPECT_EQ(RightPressPoint.X, 0);
        }
    }
}

TEST_F(MouseFixture, ARightClickWhileTheNavigationWindowIsOpenGivesItTheInputBack)
{
    TFORM_MAIN* viewer = selectedViewer(1, 1, 200, 300);
    QWidget navigation(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    navigation.resize(300, 200);
    viewer->NavigationWindowCall = [&navigation] { return &navigation; };
    const auto activeBecomes = [](QWidget* window) {
        QElapsedTimer waited;
        waited.start();
        while (QApplication::activeWindow() != window && waited.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return QApplication::activeWindow() == window;
    };
    navigation.show();
    // The right press works in the viewer's frame, which takes the input
    // from the open pop-up.
    frame->activateWindow();
    ASSERT_TRUE(activeBecomes(frame.get()));
    press(viewer->PAN_TEMP_1, Qt::RightButton, {50, 50});
    release(viewer->PAN_TEMP_1, Qt::RightButton, {50, 50});
    EXPECT_TRUE(navigation.isVisible());
    EXPECT_TRUE(activeBecomes(&navigation)) << "the navigation window would close as a pop-up without the input";
}

// The open navigation window, brought up by a right click and active since;
// the next right press moves the activation to the viewer's frame, and the
// window's activation check runs before the release (no button held as the
// window system reports it, as under a window manager that takes the press
// first). The window stays on the screen and the release brings it up again
// without closing it first; a right drag instead lets it close as any click
// elsewhere does.
TEST_F(MouseFixture, ARightPressKeepsTheOpenNavigationWindowUpUntilItsRelease)
{
    TFORM_MAIN* viewer = selectedViewer(1, 1, 200, 300);
    TForm navigation;
    navigation.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    navigation.resize(300, 200);
    auto* skin = new TVistaOptik(&navigation, 600, true, false, false, false, false, 0, 0);
    viewer->NavigationWindowCall = [&navigation] { return &navigation; };
    TForm other;
    const auto check = [&] {
        ASSERT_FALSE(skin->ActivationTimers().empty());
        skin->ActivationTimers().back()->OnTimer();
    };
    // The active form goes back to the window system's when the test ends.
    struct ActiveFormReset
    {
        ~ActiveFormReset() { Screen->SetActiveForm(nullptr); }
    } reset;
    press(viewer->PAN_TEMP_1, Qt::RightButton, {50, 50});
    release(viewer->PAN_TEMP_1, Qt::RightButton, {50, 50});
    ASSERT_TRUE(navigation.isVisible());
    Screen->SetActiveForm(&navigation);
    check();

    for (int click = 1; click <= 3; ++click) {
        SCOPED_TRACE("right click " + std::to_string(click));
        Screen->SetActiveForm(&other);
        press(viewer->PAN_TEMP_1, Qt::RightButton, {50, 50});
        check();
        EXPECT_TRUE(navigation.isVisible()) << "the navigation window closed before the release brought it up again";
        release(viewer->PAN_TEMP_1, Qt::RightButton, {50, 50});
        EXPECT_TRUE(navigation.isVisible());
        Screen->SetActiveForm(&navigation);
        check();
    }

    Screen->SetActiveForm(&other);
    press(viewer->PAN_TEMP_1, Qt::RightButton, {50, 50});
    release(viewer->PAN_TEMP_1, Qt::RightButton, {90, 90});
    check();
    EXPECT_FALSE(navigation.isVisible()) << "a right drag on the viewer keeps the navigation window open";
}

TEST_F(MouseFixture, TheNavigationWindowKeepsAboveTheFrameBottomAndIgnoresAHiddenBand)
{
    ScopedGlobal<int32_t> band(MenuBandHeight, 100);
    TFORM_MAIN* viewer = selectedViewer(1, 1, 200, 300);
    QWidget navigation;
    navigation.resize(300, 400);
    viewer->NavigationWindowCall = [&navigation] { return &navigation; };
    auto rightClick = [&] {
        navigation.hide();
        press(viewer->PAN_TEMP_1, Qt::RightButton, {50, 50});
        release(viewer->PAN_TEMP_1, Qt::RightButton, {50, 50});
        return navigation.isVisible();
    };
    // Centred on a viewer low in the frame it would pass the bottom.
    viewer->move(400, 700);
    ASSERT_TRUE(rightClick());
    EXPECT_EQ(navigation.y(), frame->y() + 800 - 400);
    EXPECT_EQ(navigation.x(), frame->x() + 400 + 100 - 150);
    // High up: below the band, or at the frame's top when the band is hidden.
    viewer->move(400, 0);
    {
        ScopedGlobal<bool> shown(HideTopMenu, false);
        ASSERT_TRUE(rightClick());
        EXPECT_EQ(navigation.y(), frame->y() + 100);
    }
    {
        ScopedGlobal<bool> hidden(HideTopMenu, true);
        ASSERT_TRUE(rightClick());
        EXPECT_EQ(navigation.y(), frame->y());
    }
}

TEST_F(MouseFixture, ClearImageMarksRepaintsOnlyViewersOfMarkedSeries)
{
    makeImages(0, 2);
    makeImages(2, 2);
    TFORM_MAIN* marked = makeViewer(1, 0, 200, 200, 0);
    TFORM_MAIN* other = makeViewer(1, 2, 200, 200, 1);
    change(0, 2).CursorMarkShown = true;
    change(0, 2).CursorMarkX = 7;
    change(0, 2).CursorMarkY = 8;
    marked->LastPaintOutcome = TFORM_MAIN::PaintOutcome::Nothing;
    other->LastPaintOutcome = TFORM_MAIN::PaintOutcome::Nothing;
    marked->ClearImageMarks();
    EXPECT_FALSE(change(0, 2).CursorMarkShown);
    EXPECT_EQ(change(0, 2).CursorMarkX, 0);
    EXPECT_EQ(change(0, 2).CursorMarkY, 0);
    EXPECT_NE(marked->LastPaintOutcome, TFORM_MAIN::PaintOutcome::Nothing);
    EXPECT_EQ(other->LastPaintOutcome, TFORM_MAIN::PaintOutcome::Nothing);
    // No marks: nothing repainted.
    marked->LastPaintOutcome = TFORM_MAIN::PaintOutcome::Nothing;
    marked->ClearImageMarks();
    EXPECT_EQ(marked->LastPaintOutcome, TFORM_MAIN::PaintOutcome::Nothing);
}

TEST_F(MouseFixture, TheReleaseRemovesTheMarksOrLeavesThemPending)
{
    TFORM_MAIN* viewer = selectedViewer(2);
    change(0, 1).CursorMarkShown = true;
    {
        ScopedGlobal<bool> keep(Setting3DNaviRemoveOnMouseUp, false);
        press(viewer->PAN_TEMP_1, Qt::LeftButton, {5, 5});
        release(viewer->PAN_TEMP_1, Qt::LeftButton, {5, 5});
        EXPECT_TRUE(change(0, 1).CursorMarkShown);
        EXPECT_TRUE(Cursor3DMarksRemovalPending);
    }
    press(viewer->PAN_TEMP_1, Qt::LeftButton, {5, 5});
    release(viewer->PAN_TEMP_1, Qt::LeftButton, {5, 5});
    EXPECT_FALSE(change(0, 1).CursorMarkShown);
}

// ---- scout lines and window presets across viewports -----------------------------------

TEST_F(MouseFixture, RefreshScoutLinesRepaintsTheOtherScoutViewports)
{
    ScopedGlobal<int32_t> activeSeries(LastActiveSeries, 4);
    ScopedGlobal<bool> goodQuality(ScrollGoodQualityEx, true);
    ScopedGlobal<bool> partner(AutoScrollMultiPart, true);
    for (int32_t slot : {0, 2, 4, 6})
        makeImages(slot, 1);
    for (int32_t slot : {0, 2, 4, 6})
        store.GetSerieBilder(slot)->ShowScoutLines = true;
    store.GetSerieBilder(6)->MammoSide = 1;
    std::vector<TFORM_MAIN*> viewers;
    for (int32_t slot : {0, 2, 4, 6})
        viewers.push_back(makeViewer(1, slot, 100, 100, viewers.size()));
    // The repaints themselves ask for no refresh of their own here: the
    // selected viewer's active image differs from LastActiveSeries.
    for (TFORM_MAIN* v : viewers)
        v->RefreshScoutLinesCall = [](int32_t, std::vector<TFORM_MAIN*>*) {};
    int32_t partnerCalls = 0;
    form->ViewerGrid->SyncPartnerViewportCall = [&](TFORM_MAIN*) { ++partnerCalls; };

    std::vector<TFORM_MAIN*> repainted;
    form->ViewerGrid->RefreshScoutLines(2, &repainted);
    EXPECT_EQ(repainted, (std::vector<TFORM_MAIN*>{viewers[0]}));   // not 2 (except), 4 (active), 6 (mammography)
    EXPECT_TRUE(viewers[0]->Smooth);
    EXPECT_FALSE(viewers[0]->ScrollTimerSmooth->Enabled());
    EXPECT_EQ(partnerCalls, 0);   // nothing selected

    form->ViewerGrid->SelectViewport(viewers[1], nullptr, false, false);
    LastActiveSeries = 4;
    viewers[2]->ScoutRedrawFlag = true;
    repainted.clear();
    {
        ScopedGlobal<bool> fastScroll(ScrollGoodQualityEx, false);
        form->ViewerGrid->RefreshScoutLines(-1, &repainted);
    }
    EXPECT_EQ(repainted, (std::vector<TFORM_MAIN*>{viewers[0], viewers[1], viewers[2]}));
    EXPECT_FALSE(viewers[0]->Smooth);
    EXPECT_TRUE(viewers[0]->ScrollTimerSmooth->Enabled());
    EXPECT_EQ(partnerCalls, 1);
    for (TFORM_MAIN* v : viewers)
        v->ScrollTimerSmooth->SetEnabled(false);
}

TEST_F(MouseFixture, RefreshScoutLinesSkipsViewersWithoutLinesOrHiddenAndReachesPrintPages)
{
    ScopedGlobal<int32_t> activeSeries(LastActiveSeries, -1);
    ScopedGlobal<bool> goodQuality(ScrollGoodQualityEx, false);
    ScopedGlobal<bool> partner(AutoScrollMultiPart, false);
    for (int32_t slot : {0, 2, 4, 6})
        makeImages(slot, 1);
    for (int32_t slot : {0, 4, 6})
        store.GetSerieBilder(slot)->ShowScoutLines = true;
    store.GetSerieBilder(2)->ShowAllScoutLines = false;   // 2 draws no scout lines
    TFORM_MAIN* lines = makeViewer(1, 0, 100, 100, 0);
    TFORM_MAIN* noLines = makeViewer(1, 2, 100, 100, 1);
    TFORM_MAIN* hidden = makeViewer(1, 4, 100, 100, 2);
    hidden->Hide();
    auto* printed = new TFORM_MAIN(frame.get(), NewViewerContext(), 0, 0, 100, 100, 1, 1);
    printed->SeriesSlot = 6;
    printViewers = {printed};
    printed->Smooth = true;

    std::vector<TFORM_MAIN*> repainted;
    form->ViewerGrid->RefreshScoutLines(-1, &repainted);
    EXPECT_EQ(repainted, (std::vector<TFORM_MAIN*>{lines, printed}));
    EXPECT_FALSE(lines->Smooth);
    EXPECT_TRUE(lines->ScrollTimerSmooth->Enabled());
    // The print page's viewer keeps its smooth flag and its timer.
    EXPECT_TRUE(printed->Smooth);
    EXPECT_FALSE(printed->ScrollTimerSmooth->Enabled());
    EXPECT_FALSE(noLines->ScrollTimerSmooth->Enabled());
    EXPECT_FALSE(hidden->ScrollTimerSmooth->Enabled());
    lines->ScrollTimerSmooth->SetEnabled(false);
}

TEST_F(MouseFixture, TheScoutInsetIsAQuarterOfTheTileAtMost200OnTheScreen)
{
    makeImages(1, 1, 64, 32);
    TFORM_MAIN* viewer = makeViewer(1, 999);
    EXPECT_EQ(viewer->GetScoutInsetSize("x", 1000, false, 1, 1, 32, 64, 800), 200);
    EXPECT_EQ(viewer->GetScoutInsetSize("x", 1000, true, 1, 1, 32, 64, 800), 250);
    EXPECT_EQ(viewer->GetScoutInsetSize("x", 600, false, 1, 1, 32, 64, 800), 150);
    EXPECT_EQ(viewer->GetScoutInsetSize("y", 600, false, 1, 1, 32, 64, 800), 75);   // the picture's proportions
    EXPECT_EQ(viewer->GetScoutInsetSize("x", 600, false, 2, 1, 32, 64, 800), 0);    // not loaded
    EXPECT_EQ(viewer->GetScoutInsetSize("x", 600, false, 1, 1, 32, 0, 800), 0);
    EXPECT_EQ(viewer->GetScoutInsetSize("x", 600, false, 1, 1, 32, 64, 0), 0);
}

} // namespace

namespace {

// Window entries as the imaging library makes them (the image owns them).
VoiLutParam* entry(uint8_t kind, const char* name, int32_t number, int32_t centre, int32_t width)
{
    auto* e = new VoiLutParam();
    e->Kind = kind;
    std::strncpy(e->Name, name, sizeof e->Name - 1);
    e->Number = number;
    e->Centre = centre;
    e->Width = width;
    return e;
}

TEST_F(MouseFixture, TheWindowListRowsOfTheSelectedImage)
{
    TFORM_MAIN* viewer = selectedViewer(1);
    viewer->CurrentImage = 1;
    DataChange& c = change(0, 1);
    for (VoiLutParam* e : {entry(0, "Lunge", 2, -600, 1500), entry(1, "Knochen", 3, 0, 0), entry(2, "", 0, 0, 0),
                           entry(3, "", 0, 0, 0), entry(4, "", 0, 0, 0), entry(5, "Eigen", 0, 10, 20),
                           entry(9, "x", 0, 0, 0)})
        c.VoiLutParmList.push_back(e);
    TChangeCWForm presets(nullptr, 1);
    ASSERT_NE(presets.ElTree2, nullptr);
    EXPECT_EQ(presets.ElTree2->headerItem()->text(1), "WW");
    form->Presets->FillImageWindowList(&presets);
    TElTreeItems& items = presets.ElTree2->Items();
    ASSERT_EQ(items.Count(), 7);
    const std::vector<std::vector<std::string>> rows{
        {"CW: Lunge  #2", "1500", "-600"}, {"LUT: Knochen  #3", "-", "-"}, {"AutoLevel Used Pixel", "-", "-"},
        {"AutoLevel Max Pixel", "-", "-"}, {"AutoLevel Histogram", "-", "-"}, {"Eigen", "20", "10"},
        {"", "-", "-"}};
    for (int32_t i = 0; i < 7; ++i) {
        TElTreeItem* item = items.Item(i);
        EXPECT_EQ((std::vector<std::string>{item->Text(), item->ColumnText(0), item->ColumnText(1)}),
                  rows[static_cast<size_t>(i)]);
        EXPECT_EQ(item->Data, c.VoiLutParmList[static_cast<size_t>(i)]);
    }
    for (VoiLutParam* e : c.VoiLutParmList)
        delete e;
    c.VoiLutParmList.clear();
}

} // namespace

namespace {

int16_t makeEntry(VoiLutParam** e)
{
    *e = new VoiLutParam();
    return 0;
}

TEST_F(MouseFixture, TypedWindowsMakeTheManualEntryOnceAndReuseIt)
{
    TFORM_MAIN* viewer = selectedViewer(2);
    form->ImagingEntries.P_CreateVoiLutParam = &makeEntry;
    form->Presets->ApplyManualWindow(400, 40);
    form->Presets->ApplyManualWindow(800, 60);
    for (int32_t i = 1; i <= 2; ++i) {
        DataChange& c = change(0, i);
        ASSERT_EQ(c.VoiLutParmList.size(), 1u) << i;
        VoiLutParam* manual = c.VoiLutParmList[0];
        EXPECT_STREQ(manual->Name, "Manuell");
        EXPECT_EQ(manual->Kind, 0);
        EXPECT_EQ(manual->Width, 800);
        EXPECT_EQ(manual->Centre, 60);
        EXPECT_EQ(c.CurrentVoiLut, manual);
        EXPECT_EQ(viewer->GetManualWindowEntry(0, i, false), manual);
        delete manual;
        c.VoiLutParmList.clear();
        c.CurrentVoiLut = nullptr;
    }
    // Without the imaging library nothing is made.
    form->ImagingEntries.P_CreateVoiLutParam = nullptr;
    EXPECT_EQ(viewer->GetManualWindowEntry(0, 1, true), nullptr);
}

} // namespace
