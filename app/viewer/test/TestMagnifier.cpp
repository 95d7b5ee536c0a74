// The magnifier: opened by a left drag with tool 13 on real CT slices, moved
// by the tile's moves, zoomed by the wheel, repainted from the viewer under
// its centre through the hub, closed by the release.

#include "FloatingTestSupport.h"

#include <QWheelEvent>

#include <chrono>
#include <cmath>
#include <cstdlib>

namespace {

using floatingtest::FloatingWindows;

class MagnifierWindow : public FloatingWindows
{
protected:
    MagnifierWindow()
    {
        readSlices(8, 0);
        readSlices(8, 2, "1.2.826.0.1.3680043.2.1143.77.2");
    }

    void wheel(int32_t delta, QPoint at)
    {
        QWheelEvent event(QPointF(magnifier->mapFromGlobal(at)), QPointF(at), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(magnifier.get(), &event);
    }
};

TEST_F(MagnifierWindow, LeftDragOpensItCentredOnThePointerWithTheTileImage)
{
    TFORM_MAIN* viewer = placeViewer(0, 0, 0, QPoint(100, 100));
    viewer->ScrollBar1->SetPosition(2);
    viewer->RepaintTiles(0, true);
    const QPoint at(150, 160);
    CurrentMouseTool = MouseTool{13};
    press(viewer, at);
    drag(viewer, at);
    drag(viewer, at + QPoint(6, 0));
    // The first move past the threshold only hides the pointer.
    EXPECT_FALSE(magnifier->isVisible());
    EXPECT_EQ(viewer->PAN_TEMP_1->cursor().shape(), Qt::BlankCursor);
    drag(viewer, at + QPoint(8, 0));
    ASSERT_TRUE(magnifier->isVisible());
    EXPECT_TRUE(viewer->MagnifierDrag);
    EXPECT_EQ(magnifier->size(), QSize(300, 300));
    EXPECT_EQ(magnifier->Image1->Picture().size(), QSize(300, 300));
    EXPECT_EQ(magnifier->Tag, 3);
    const QPoint pointer = global(viewer, at + QPoint(8, 0));
    EXPECT_EQ(magnifier->geometry().center() + QPoint(1, 1), pointer);
    EXPECT_EQ(Magnifier.Series, 0);
    EXPECT_EQ(Magnifier.Image, 3);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);

    // A tile move moves the window, whose move goes through the hub.
    posted.clear();
    drag(viewer, at + QPoint(40, 30));
    run();
    EXPECT_EQ(magnifier->geometry().center() + QPoint(1, 1), global(viewer, at + QPoint(40, 30)));
    ASSERT_FALSE(posted.empty());
    EXPECT_EQ(posted.back(), std::make_tuple(magnifier->x(), magnifier->y(), 3392));
    EXPECT_TRUE(viewer->DropTargetMark);

    release(viewer, at + QPoint(40, 30));
    run();
    EXPECT_FALSE(magnifier->isVisible());
    EXPECT_EQ(CurrentMouseTool, MouseTool{13});
    EXPECT_FALSE(viewer->MagnifierDrag);
    EXPECT_FALSE(viewer->DropTargetMark);
    EXPECT_EQ(viewer->DragStartX, -1);
    hover(viewer, at + QPoint(40, 30));
}

TEST_F(MagnifierWindow, AButtonHeldStillBeforeItMovesOpensItAsWell)
{
    // "Lupe anzeigen", then the button held past the delayed start: the
    // chosen tool keeps the plain left button, the magnifier opens at the
    // press and follows the later moves.
    TFORM_MAIN* viewer = placeViewer(0, 0, 0, QPoint(100, 100));
    viewer->RepaintTiles(0, true);
    const QPoint at(150, 160);
    CurrentMouseTool = MouseTool{13};
    press(viewer, at);
    ASSERT_TRUE(viewer->ToolExecutionTimer->Enabled());
    viewer->ToolExecutionTimerTimer();
    run();
    ASSERT_TRUE(magnifier->isVisible());
    EXPECT_TRUE(viewer->MagnifierDrag);
    EXPECT_EQ(magnifier->geometry().center() + QPoint(1, 1), global(viewer, at));
    drag(viewer, at + QPoint(40, 30));
    run();
    EXPECT_EQ(magnifier->geometry().center() + QPoint(1, 1), global(viewer, at + QPoint(40, 30)));
    release(viewer, at + QPoint(40, 30));
    run();
    EXPECT_FALSE(magnifier->isVisible());
    EXPECT_EQ(CurrentMouseTool, MouseTool{13});
    EXPECT_FALSE(ToolHoldPhase);
}

TEST_F(MagnifierWindow, WheelStepsChangeTheFactorWithinItsLimits)
{
    struct Case {
        const char* name;
        float start;
        std::vector<int32_t> deltas;
        float expected;
    };
    const std::vector<Case> cases = {
        {"one step away", 3.0f, {120}, 3.3f},
        {"one step toward", 3.0f, {-120}, 3.0f / 1.1f},
        {"delta 0 counts as away", 3.0f, {0}, 3.3f},
        {"nine steps toward reach the floor", 3.0f, std::vector<int32_t>(9, -120), 1.3f},
        {"the floor holds", 1.3f, {-120, -120}, 1.3f},
        {"never past 17", 16.0f, {120, 120, 120}, 17.0f},
    };
    TFORM_MAIN* viewer = placeViewer(0, 0, 0, QPoint(100, 100));
    openMagnifier(viewer, QPoint(200, 200));
    ASSERT_TRUE(magnifier->isVisible());
    for (const Case& c : cases) {
        Magnifier.ZoomFactor = c.start;
        for (int32_t delta : c.deltas)
            wheel(delta, magnifier->geometry().center());
        EXPECT_NEAR(Magnifier.ZoomFactor, c.expected, 1e-4) << c.name;
    }
    // A step without any movement posts the pointer minus half the size.
    run();
    posted.clear();
    const QPoint pointer(700, 500);
    wheel(120, pointer);
    run();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0], std::make_tuple(pointer.x() - 150, pointer.y() - 150, 3392));
    release(viewer, QPoint(200, 200));
    hover(viewer, QPoint(200, 200));
}

// With the button held the wheel comes to the viewer that has the pointer,
// not to the magnifier over it: each notch still zooms the magnifier by 1.1
// within its limits and repaints it at the new factor, and no viewer
// scrolls or is selected.
TEST_F(MagnifierWindow, TheWheelOnTheDraggingViewerZoomsAndRepaintsIt)
{
    TFORM_MAIN* viewer = placeViewer(0, 0, 0, QPoint(100, 100));
    TFORM_MAIN* other = placeViewer(0, 1, 0, QPoint(700, 100));
    viewer->RepaintTiles(0, true);
    const QPoint at(20, 28);
    openMagnifier(viewer, at);
    ASSERT_TRUE(magnifier->isVisible());
    const QPoint pointer = global(viewer, at + QPoint(8, 0));
    // As the tile hands it on to its viewer.
    auto wheelOnViewer = [&](int32_t delta, QPoint screen) {
        QWheelEvent event(QPointF(viewer->mapFromGlobal(screen)), QPointF(screen), QPoint(), QPoint(0, delta),
                          Qt::LeftButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewer, &event);
    };
    const QImage before = magnifier->Image1->Picture().copy();
    posted.clear();
    wheelOnViewer(120, pointer);
    EXPECT_NEAR(Magnifier.ZoomFactor, 3.3f, 1e-4);
    // The hub hands the posted step on while events are processed.
    const auto end = std::chrono::steady_clock::now() + devodirtest::WaitBound;
    while (posted.empty() && std::chrono::steady_clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_FALSE(posted.empty()) << "the step posted no repaint of the magnifier";
    EXPECT_EQ(posted.back(), std::make_tuple(pointer.x() - 150, pointer.y() - 150, 3392));
    EXPECT_NE(magnifier->Image1->Picture(), before) << "the magnifier kept its picture";

    // Two notches in one event are two steps; the limits hold.
    wheelOnViewer(-240, pointer);
    EXPECT_NEAR(Magnifier.ZoomFactor, 3.3f / 1.1f / 1.1f, 1e-4);
    Magnifier.ZoomFactor = 16.0f;
    wheelOnViewer(360, pointer);
    EXPECT_EQ(Magnifier.ZoomFactor, 17.0f);
    Magnifier.ZoomFactor = 1.4f;
    wheelOnViewer(-360, pointer);
    EXPECT_EQ(Magnifier.ZoomFactor, 1.3f);

    // Over another viewer the wheel zooms as well, and selects nothing.
    const bool otherSelected = other->Selected;
    wheelOnViewer(120, global(other, QPoint(50, 50)));
    EXPECT_NEAR(Magnifier.ZoomFactor, 1.43f, 1e-4);
    EXPECT_EQ(other->Selected, otherSelected);
    EXPECT_EQ(viewer->ScrollBar1->Position(), 0);
    release(viewer, at + QPoint(8, 0));
    run();
    hover(viewer, at + QPoint(8, 0));
}

TEST_F(MagnifierWindow, OverAFourTileViewerItShowsItsFirstTileAndMarksIt)
{
    TFORM_MAIN* source = placeViewer(0, 0, 0, QPoint(100, 100));
    TFORM_MAIN* grid = placeViewer(1, 0, 2, QPoint(200, 100), 5);
    grid->ScrollBar1->SetPosition(1);
    grid->RepaintTiles(0, true);
    openMagnifier(source, QPoint(200, 200));
    ASSERT_TRUE(magnifier->isVisible());
    const QImage unmarked = grid->FindTile(4)->Picture().copy();

    // Over the fourth tile of the grid on the other monitor.
    drag(source, source->PAN_TEMP_1->mapFromGlobal(global(grid, QPoint(60, 60), 4)));
    run();
    EXPECT_TRUE(grid->DropTargetMark);
    EXPECT_FALSE(source->DropTargetMark);
    EXPECT_EQ(Magnifier.Series, 2);
    EXPECT_EQ(Magnifier.Image, 3);   // first tile of the second row of tiles
    EXPECT_EQ(Magnifier.TileWidth, grid->PAN_TEMP_1->width());
    // The tiles' frames show the drop-target type.
    EXPECT_NE(grid->FindTile(4)->Picture().copy(), unmarked);
    EXPECT_EQ(grid->FindTile(4)->Picture().pixelColor(1, 20), QColor(Qt::red));

    release(source, QPoint(200, 200));
    run();
    EXPECT_FALSE(grid->DropTargetMark);
    EXPECT_FALSE(source->DropTargetMark);
    EXPECT_NE(grid->FindTile(4)->Picture().pixelColor(1, 20), QColor(Qt::red));
    hover(source, QPoint(200, 200));
}

TEST_F(MagnifierWindow, OverAPrintViewportNoViewerIsMarkedOrPainted)
{
    TFORM_MAIN* viewer = placeViewer(0, 0, 0, QPoint(100, 100));
    // A print viewport lying over the viewer's lower right part.
    TFORM_MAIN* print = printViewport(QPoint(400, 400));
    pages->pages = {{print}};
    openMagnifier(viewer, QPoint(100, 100));
    ASSERT_TRUE(magnifier->isVisible());
    Magnifier.Series = -7;
    Magnifier.Image = -7;
    drag(viewer, viewer->PAN_TEMP_1->mapFromGlobal(global(print, QPoint(50, 50))));
    run();
    EXPECT_TRUE(print->DropTargetMark);
    EXPECT_FALSE(viewer->DropTargetMark);
    EXPECT_EQ(Magnifier.Series, -7);
    EXPECT_EQ(Magnifier.Image, -7);
    release(viewer, QPoint(100, 100));
    hover(viewer, QPoint(100, 100));
}

TEST_F(MagnifierWindow, ItsPictureIsTheTileMagnifiedAroundThePointer)
{
    TFORM_MAIN* viewer = placeViewer(0, 0, 0, QPoint(100, 100));
    viewer->RepaintTiles(0, true);
    // The slices are dark but for a bright block in their top left corner
    // (tile pixels 2 to 54); the magnifier opens over it.
    const QPoint at(20, 28);
    const QImage tile = viewer->PAN_TEMP_1->Picture().convertToFormat(QImage::Format_RGB32);
    ASSERT_GT(qGray(tile.pixel(at.x() + 8, at.y())), 60);
    openMagnifier(viewer, at);
    ASSERT_TRUE(magnifier->isVisible());
    const QImage picture = magnifier->Image1->Picture().convertToFormat(QImage::Format_RGB32);
    if (const char* folder = std::getenv("DEVODIR_SHOTS"))
        picture.save(QString(folder) + "/magnifier-window.png");
    // Not the black it opened with: the block, whose centre (28, 28) is under
    // the pointer when the window opens 8 pixels right of the press, about
    // three times larger: 26 tile pixels become about 80 on each side.
    EXPECT_NEAR(qGray(picture.pixel(150, 150)), qGray(tile.pixel(at.x() + 8, at.y())), 30);
    const auto bright = [&](int32_t x, int32_t y) { return qGray(picture.pixel(x, y)) > 60; };
    EXPECT_TRUE(bright(150, 150 - 70));
    EXPECT_TRUE(bright(150, 150 + 70));
    EXPECT_FALSE(bright(150, 150 - 110));
    EXPECT_FALSE(bright(150, 150 + 110));
    EXPECT_TRUE(bright(150 - 70, 150));
    EXPECT_TRUE(bright(150 + 70, 150));
    EXPECT_FALSE(bright(150 - 110, 150));
    EXPECT_FALSE(bright(150 + 110, 150));
    release(viewer, at);
    hover(viewer, at);
}

} // namespace
