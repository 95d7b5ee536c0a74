// The repaint driver of the viewer window: the scroll range, which image each
// tile shows, the scroll bar stepping rows or frames, the fast and the
// full-quality repaint on the timers, the scout-line pause, keeping the
// active image on the visible rows, and the empty viewport.

#include "DriverTestSupport.h"

#include "LayoutMetrics.h"
#include "OutputDebugString.h"
#include "TElScrollBar.h"
#include "TImage.h"
#include "TTimer.h"

#include <QAbstractSlider>

using namespace drivertest;

namespace {

// The driver's fixture over a store and viewer table of its own.
class DriverFixture : public drivertest::DriverFixture
{
protected:
    DriverFixture() : drivertest::DriverFixture(viewertest::FixtureContext::Own) {}
};

// The series slot that these tests fill with images and hand to makeViewer. A viewer without a
// series gets NO_SERIES_SLOT instead.
constexpr int32_t Slot = 6;
// The checks below spell this colour out as QColor(10, 120, 200), so a change here has to be made
// there too.
constexpr COLORREF DriverBack = RGB(10, 120, 200);

// ---- scroll range ---------------------------------------------------------

struct RangeCase {
    const char* name;
    // Columns come before rows here, while the case names give rows first: ThirteenIn2x3 is 2 rows
    // of 3 columns, written 3, 2.
    int32_t columns;
    int32_t rows;
    int32_t images;
    // The expected maximum is the number of image rows, rounded up, less the rows on show, and not
    // below 0. Seven images in 2 columns need 4 rows; with 2 visible, 2 remain to scroll.
    int32_t maximum;
    // A COLORREF with red in the low byte: 15128749 is 230 * 65536 + 216 * 256 + 173, the RGB(173,
    // 216, 230) that the on-screen test looks for. It is 0 when there is nothing to scroll.
    COLORREF thumb;
};

// GoogleTest prints a parameter through this operator, so a failure names the case and doesn't
// dump the bytes of the struct.
std::ostream& operator<<(std::ostream& out, const RangeCase& c) { return out << c.name; }

class ScrollRange : public DriverFixture, public ::testing::WithParamInterface<RangeCase>
{};

TEST_P(ScrollRange, MaximumAndThumbColour)
{
    const RangeCase& c = GetParam();
    TFORM_MAIN* viewer = makeViewer(1, NO_SERIES_SLOT);
    // The bar starts with a range and a position beyond every expected maximum, so leaving either
    // untouched would fail the checks below.
    viewer->ScrollBar1->SetRange(0, 50);
    viewer->ScrollBar1->SetPosition(40);
    viewer->SetScrollRange(c.columns, c.rows, c.images);
    EXPECT_EQ(viewer->ScrollBar1->Min(), 0);
    EXPECT_EQ(viewer->ScrollBar1->Max(), c.maximum);
    EXPECT_EQ(viewer->ScrollThumbColour, c.thumb);
    // The new position is not fixed by this test; it must just lie inside the new range. With a
    // maximum of 0 that leaves position 0 alone.
    EXPECT_LE(viewer->ScrollBar1->Position(), c.maximum);
    if (c.maximum == 0) {
        EXPECT_EQ(viewer->ScrollBar1->Position(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Grids, ScrollRange,
    ::testing::Values(RangeCase{"SevenIn2x2", 2, 2, 7, 2, 15128749}, RangeCase{"FourIn2x2", 2, 2, 4, 0, 0},
                      RangeCase{"FiveIn2x2", 2, 2, 5, 1, 15128749}, RangeCase{"OneImage", 1, 1, 1, 0, 0},
                      RangeCase{"NoImagesCountAsOne", 2, 2, 0, 0, 0},
                      RangeCase{"TenIn1x1", 1, 1, 10, 9, 15128749}, RangeCase{"TenIn3x3", 3, 3, 10, 1, 15128749},
                      RangeCase{"ThirteenIn2x3", 3, 2, 13, 3, 15128749}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DriverFixture, UpdateScrollRangeTakesTheGridAndTheSeries)
{
    // Layout code 5 is 2 x 2, so seven images give 4 rows and a maximum of 2, the same numbers as
    // the SevenIn2x2 case.
    makeImages(Slot, 7);
    TFORM_MAIN* viewer = makeViewer(5, Slot);
    viewer->UpdateScrollRange();
    EXPECT_EQ(viewer->ScrollBar1->Max(), 2);

    // Without a series there are no images to count, and the range left over from the seven images
    // has to go, together with the thumb colour.
    viewer->SeriesSlot = NO_SERIES_SLOT;
    viewer->UpdateScrollRange();
    EXPECT_EQ(viewer->ScrollBar1->Max(), 0);
    EXPECT_EQ(viewer->ScrollThumbColour, 0u);
}

TEST_F(DriverFixture, TheThumbShowsItsColourOnScreen)
{
    ScopedGlobal<bool> onViewport(ScrollBarOnVP, true);
    ScopedGlobal<int32_t> barWidth(ViewerTextHeight, 16);
    makeImages(Slot, 40);
    TFORM_MAIN* viewer = makeViewer(5, Slot);
    viewer->UpdateScrollRange();
    // Renders the bar into a picture and looks for one pixel of exactly the thumb colour. The
    // conversion to RGB32 gives the pixels a known format whatever the platform's pixmaps use.
    const auto thumbColourShown = [&] {
        const QImage bar = viewer->ScrollBar1->grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (int32_t y = 0; y < bar.height(); ++y)
            for (int32_t x = 0; x < bar.width(); ++x)
                if (bar.pixelColor(x, y) == QColor(173, 216, 230))
                    return true;
        return false;
    };
    // A bar without width would have no pixels to search, and the later check for a missing colour
    // would then pass for the wrong reason.
    ASSERT_GT(viewer->ScrollBar1->width(), 0);
    EXPECT_TRUE(thumbColourShown());
    // Three images fill 2 rows of a 2 x 2 grid, so the maximum drops to 0 and the colour must
    // vanish. Thirty images need 15 rows, which leaves 13 to scroll, and it must come back.
    viewer->SetScrollRange(2, 2, 3);
    EXPECT_FALSE(thumbColourShown());
    viewer->SetScrollRange(2, 2, 30);
    EXPECT_TRUE(thumbColourShown());
}

// ---- tile contents ------------------------------------------------------------

class TileContents : public DriverFixture
{
protected:
    // What the painter paints for an image into a picture of the tile's size:
    // the centre colour.
    QColor reference(TFORM_MAIN* viewer, TImage* tile, int32_t image)
    {
        // The paint DC is released before this off-screen painting and again after it, so the
        // viewer's own repaint doesn't go on with what was set up for the reference.
        viewer->FreePaintDC();
        QImage picture(tile->width(), tile->height(), QImage::Format_RGB32);
        picture.fill(Qt::black);
        // The height is passed before the width. The fit has to match the picture's size, since
        // the image is painted with it just below.
        viewer->FitImageToTile(Slot, image, tile->height(), tile->width());
        {
            // The device context lives in a block of its own, so painting on the picture has ended
            // before the pixel is read.
            DeviceContext dc(&picture);
            viewer->ShowLeadREP(&dc, image, 1, 0);
        }
        viewer->FreePaintDC();
        return picture.pixelColor(picture.rect().center());
    }
    // Reads what the tile holds now, at the same spot that reference() samples, so the two colours
    // can be compared directly.
    static QColor centre(TImage* tile) { return tile->Picture().pixelColor(tile->Picture().rect().center()); }
};

TEST_F(TileContents, SevenImagesIn2x2AtTheLastPosition)
{
    // The scroll cache is switched off for this test, so the tiles are checked without it.
    ScopedGlobal<bool> cache(UseScrollCache, false);
    makeImages(Slot, 7);
    TFORM_MAIN* viewer = makeViewer(5, Slot);
    viewer->UpdateScrollRange();
    ASSERT_EQ(viewer->ScrollBar1->Max(), 2);
    TImage* tile1 = viewer->FindTile(1);
    // Eight entries for seven images: the index is the image number, which starts at 1, and entry
    // 0 stays unused.
    std::vector<QColor> expected(8);
    for (int32_t image = 1; image <= 7; ++image)
        expected[static_cast<size_t>(image)] = reference(viewer, tile1, image);
    // The images must be told apart for the check to mean anything.
    for (int32_t a = 1; a <= 7; ++a)
        for (int32_t b = a + 1; b <= 7; ++b)
            ASSERT_NE(expected[static_cast<size_t>(a)], expected[static_cast<size_t>(b)]) << a << " " << b;

    // At position 0 tile t shows image t, so tiles 1 to 4 must match the references 1 to 4.
    viewer->RepaintTiles(0, true);
    for (int32_t t = 1; t <= 4; ++t)
        EXPECT_EQ(centre(viewer->FindTile(t)), expected[static_cast<size_t>(t)]) << "tile " << t;

    // Two rows of two images are scrolled away, so tile 1 shows image 2 * 2 + 1 = 5. Images 6 and
    // 7 follow, and tile 4 has no image left.
    viewer->ScrollBar1->SetPosition(2);
    viewer->RepaintTiles(0, true);
    EXPECT_EQ(centre(viewer->FindTile(1)), expected[5]);
    EXPECT_EQ(centre(viewer->FindTile(2)), expected[6]);
    EXPECT_EQ(centre(viewer->FindTile(3)), expected[7]);
    // The tile past the end of the series must be black over its whole area. A check of the centre
    // alone would miss remains of image 4, which it showed before.
    const QImage last = viewer->FindTile(4)->Picture();
    ASSERT_FALSE(last.isNull());
    for (int32_t y = 0; y < last.height(); ++y)
        for (int32_t x = 0; x < last.width(); ++x)
            ASSERT_EQ(last.pixelColor(x, y), QColor(Qt::black)) << x << "," << y;
    // After the repaint CurrentImage stands at the last image that was shown, not at the empty
    // fourth tile.
    EXPECT_EQ(viewer->CurrentImage, 7);
}

TEST_F(TileContents, RepaintTilePaintsOneTileWithoutFitting)
{
    ScopedGlobal<bool> cache(UseScrollCache, false);
    makeImages(Slot, 4);
    TFORM_MAIN* viewer = makeViewer(5, Slot);
    TImage* tile2 = viewer->FindTile(2);
    const QColor three = reference(viewer, tile2, 3);
    // Wipes the tiles after the reference was taken, so the colour of image 3 can come only from
    // the RepaintTile call that follows.
    viewer->ClearTileBitmaps();
    viewer->RepaintTile(2, 3);
    EXPECT_EQ(centre(tile2), three);
    // Tile 1 still has the cleared background, which shows that painting tile 2 did not touch its
    // neighbour.
    EXPECT_EQ(centre(viewer->FindTile(1)), QColor(GetRValue(colViewportBack), GetGValue(colViewportBack),
                                                  GetBValue(colViewportBack)));

    // Past the series end and on a missing tile nothing is painted.
    viewer->ClearTileBitmaps();
    // QImage shares its pixels until one side is written to, so this copy keeps the old content
    // even if the tile were painted afterwards.
    const QImage before = tile2->Picture();
    // The series ends at image 4 and the layout has four tiles, so image 5 and tile 9 both miss by
    // their number.
    viewer->RepaintTile(2, 5);
    viewer->RepaintTile(9, 1);
    EXPECT_EQ(tile2->Picture(), before);
}

// ---- the empty viewport --------------------------------------------------------

TEST_F(DriverFixture, EmptyViewportShowsTheBackgroundFramesAndNoRange)
{
    ScopedGlobal<uint32_t> back(colViewportBack, DriverBack);
    makeImages(Slot, 9);
    TFORM_MAIN* viewer = makeViewer(5, Slot);
    viewer->UpdateScrollRange();
    // The range must be above 0 first, otherwise the 0 expected later would prove nothing. Nine
    // images need 5 rows, which gives 3.
    ASSERT_GT(viewer->ScrollBar1->Max(), 0);
    // Real images are painted first, so anything left of them in the emptied viewport would show
    // up.
    viewer->RepaintTiles(0, true);

    viewer->SeriesSlot = NO_SERIES_SLOT;
    // UpdateScrollRange isn't called again here: the repaint itself has to reset the range and the
    // thumb colour once the series is gone.
    viewer->RepaintTiles(0, true);
    EXPECT_EQ(viewer->ScrollBar1->Max(), 0);
    EXPECT_EQ(viewer->ScrollThumbColour, 0u);
    for (int32_t t = 1; t <= 4; ++t) {
        const QImage picture = viewer->FindTile(t)->Picture();
        EXPECT_EQ(picture.pixelColor(picture.rect().center()), QColor(10, 120, 200)) << "tile " << t;
        // The frame is drawn over the background at the edge.
        EXPECT_NE(picture.pixelColor(0, 0), QColor(10, 120, 200)) << "tile " << t;
    }
}

TEST_F(DriverFixture, ClearTileLeavesHiddenTilesAlone)
{
    ScopedGlobal<uint32_t> back(colViewportBack, DriverBack);
    TFORM_MAIN* viewer = makeViewer(5, NO_SERIES_SLOT);
    TImage* tile = viewer->FindTile(2);
    // Picture() gives access to the tile's own image, so this fill marks the tile itself. Red
    // surviving means that ClearTile did not write to it.
    tile->Picture().fill(Qt::red);
    tile->hide();
    viewer->ClearTile(tile);
    EXPECT_EQ(tile->Picture().pixelColor(3, 3), QColor(Qt::red));
    tile->show();
    viewer->ClearTile(tile);
    EXPECT_EQ(tile->Picture().pixelColor(3, 3), QColor(10, 120, 200));
    // A null tile must be accepted. There is no value to check; the test passes by getting through
    // the call.
    viewer->ClearTile(nullptr);
}

// ---- scrolling rows and frames ---------------------------------------------------

TEST_F(DriverFixture, ScrollStepsMoveTheBarAndClamp)
{
    ScopedGlobal<bool> async(RedrawImagesAsynchrone, false);
    makeImages(Slot, 7);
    TFORM_MAIN* viewer = makeViewer(5, Slot);
    viewer->UpdateScrollRange();
    uint32_t now = 5000;
    // The viewer takes its time from this function. The lambda refers to the local variable, so
    // the tick stored by the scroll step can be compared exactly.
    viewer->TickCount = [&] { return now; };

    viewer->ScrollBar1->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(viewer->ScrollBar1->Position(), 1);
    // The direction is 1 for a step down and 2 for a step up, as the single step back shows
    // further on.
    EXPECT_EQ(ScrollDirection, 1);
    EXPECT_EQ(viewer->LastScrollTick, 5000u);

    // The wheel's pending rows are added once.
    PendingScrollOffset = 3;
    // The requested position is 2 and the three pending rows come on top. The handler must also
    // set the pending count to 0, or the next step would add them again.
    int32_t position = 2;
    bool doChange = true;
    viewer->ScrollBar1Scroll(escLineDown, position, doChange);
    // The handler places the bar itself and answers false, so its caller doesn't apply the
    // position a second time.
    EXPECT_FALSE(doChange);
    EXPECT_EQ(PendingScrollOffset, 0);
    EXPECT_EQ(viewer->ScrollBar1->Position(), 2);   // 5 clamped to the maximum

    viewer->ScrollBar1->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(viewer->ScrollBar1->Position(), 1);
    EXPECT_EQ(ScrollDirection, 2);
    // Far below the range on purpose: the request has to end at 0, the lower end of the clamp.
    position = -7;
    viewer->ScrollBar1Scroll(escTrack, position, doChange);
    EXPECT_EQ(viewer->ScrollBar1->Position(), 0);
}

TEST_F(DriverFixture, TopBottomAndEndOfScrollAreIgnored)
{
    // With asynchronous redraw a step that is acted on starts ScrollTimer, as the next test shows.
    // The timer staying off is therefore proof that these codes were dropped.
    ScopedGlobal<bool> async(RedrawImagesAsynchrone, true);
    loadSeries(Slot, 20);
    TFORM_MAIN* viewer = makeViewer(5, Slot);
    viewer->UpdateScrollRange();
    viewer->ScrollBar1->SetPosition(2);
    for (int32_t code : {escTop, escBottom, escEndScroll}) {
        // Each code carries a position other than the bar's 2: 0 for the top, otherwise 8, the
        // maximum for 20 images in 2 x 2 (10 rows less 2).
        int32_t position = code == escTop ? 0 : 8;
        bool doChange = true;
        viewer->ScrollBar1Scroll(code, position, doChange);
        EXPECT_FALSE(doChange);
        EXPECT_EQ(viewer->ScrollBar1->Position(), 2) << code;
        EXPECT_FALSE(viewer->ScrollTimer->Enabled()) << code;
    }
    // The same rule when the request comes through the slider's own action and not by a direct
    // call of the handler.
    viewer->ScrollBar1->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(viewer->ScrollBar1->Position(), 2);
}

TEST_F(DriverFixture, MagnifierAndPendingAnnotationStartHoldTheBar)
{
    ScopedGlobal<bool> async(RedrawImagesAsynchrone, true);
    loadSeries(Slot, 20);
    TFORM_MAIN* viewer = makeViewer(5, Slot);
    viewer->UpdateScrollRange();
    int32_t position = 3;
    bool doChange = true;

    // While the magnifier is being dragged, a request for row 3 must neither move the bar nor
    // start the timer.
    viewer->MagnifierDrag = true;
    viewer->ScrollBar1Scroll(escTrack, position, doChange);
    EXPECT_EQ(viewer->ScrollBar1->Position(), 0);
    EXPECT_FALSE(viewer->ScrollTimer->Enabled());
    viewer->MagnifierDrag = false;

    // A pending start point with no move: nothing happens.
    LastDrawPoint = DrawPoint{10, 12};
    // The bar already stands at 0, so this request is no move. The variable is set anew before
    // each call because the handler takes it as an argument it may change.
    position = 0;
    viewer->ScrollBar1Scroll(escTrack, position, doChange);
    EXPECT_FALSE(viewer->ScrollTimer->Enabled());
    // A move closes the annotation (built later) and scrolls.
    position = 3;
    viewer->ScrollBar1Scroll(escTrack, position, doChange);
    EXPECT_EQ(viewer->ScrollBar1->Position(), 3);
    EXPECT_TRUE(viewer->ScrollTimer->Enabled());
}

TEST_F(DriverFixture, TenFrameImageStepsFramesAndClamps)
{
    ScopedGlobal<bool> async(RedrawImagesAsynchrone, false);
    // One image of 16 x 16 with 10 frames. The bar has no rows to move through, so steps on it go
    // to the frames.
    makeImages(Slot, 1, 16, 16, 10);
    TFORM_MAIN* viewer = makeViewer(1, Slot);
    viewer->UpdateScrollRange();
    ASSERT_EQ(viewer->ScrollBar1->Max(), 0);

    viewer->ScrollBar1->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // Frames count from 0, so the first step leads to frame 1 and the last frame is 9.
    EXPECT_EQ(change(Slot, 1).CurrentFrame.load(), 1);
    EXPECT_EQ(viewer->ScrollBar1->Position(), 0);
    // Fifteen more steps from frame 1 would reach 16; they must stop at 9 and not wrap round to
    // the first frame.
    for (int32_t k = 0; k < 15; ++k)
        viewer->ScrollBar1->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(change(Slot, 1).CurrentFrame.load(), 9);
    // A page step also moves by a single frame here, from 9 to 8.
    viewer->ScrollBar1->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(change(Slot, 1).CurrentFrame.load(), 8);
    for (int32_t k = 0; k < 15; ++k)
        viewer->ScrollBar1->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(change(Slot, 1).CurrentFrame.load(), 0);
    EXPECT_EQ(viewer->ScrollBar1->Position(), 0);
}

TEST_F(DriverFixture, SeriesOfMultiFrameImagesStepsByTheRequestedStep)
{
    // The first tile's image steps by the step the bar was asked for, also
    // when the bar stands elsewhere than at 0.
    ScopedGlobal<bool> async(RedrawImagesAsynchrone, false);
    makeImages(Slot, 3, 16, 16, 10);
    TFORM_MAIN* viewer = makeViewer(1, Slot);
    viewer->UpdateScrollRange();
    // In the 1 x 1 layout position 2 shows image 3, so that is the image whose frame must change.
    viewer->ScrollBar1->SetPosition(2);
    // The step is the requested position less the current one, 3 - 2 = 1. Taking the requested 3
    // itself as the step would lead to frame 3.
    int32_t position = 3;
    bool doChange = true;
    viewer->ScrollBar1Scroll(escLineDown, position, doChange);
    EXPECT_EQ(change(Slot, 3).CurrentFrame.load(), 1);
    EXPECT_EQ(viewer->ScrollBar1->Position(), 2);
}

// ---- timers -------------------------------------------------------------------

class QualityBurst : public DriverFixture
{
protected:
    // These settings are members, so they hold for the whole test and are put back before the base
    // fixture is torn down.
    ScopedGlobal<bool> async{RedrawImagesAsynchrone, true};
    ScopedGlobal<bool> good{ScrollGoodQualityEx, false};
    ScopedGlobal<bool> cache{UseScrollCache, false};
    // The two smoothing settings differ so that the fast and the full-quality picture can be told
    // apart; the test asserts that they do.
    ScopedGlobal<int32_t> fast{SmoothSmallFast, 0};
    ScopedGlobal<int32_t> full{SmoothSmallGood, 17};

    // The tile-1 picture of an image painted at one quality.
    QImage painted(TFORM_MAIN* viewer, int32_t image, bool smooth)
    {
        TImage* tile = viewer->FindTile(1);
        viewer->FreePaintDC();
        // Smooth keeps this value after the call. A test that goes on with the viewer has to set
        // it again itself.
        viewer->Smooth = smooth;
        QImage picture(tile->width(), tile->height(), QImage::Format_RGB32);
        picture.fill(Qt::black);
        viewer->FitImageToTile(Slot, image, tile->height(), tile->width());
        {
            DeviceContext dc(&picture);
            viewer->ShowLeadREP(&dc, image, 1, 0);
        }
        viewer->FreePaintDC();
        return picture;
    }
};

TEST_F(QualityBurst, FastWhileScrollingThenOnceInFullQuality)
{
    makeImages(Slot, 5, 16, 16, 1, true);
    TFORM_MAIN* viewer = makeViewer(1, Slot);
    viewer->UpdateScrollRange();
    // Both references are for image 4, the one a 1 x 1 layout shows after three steps from
    // position 0.
    const QImage fastFour = painted(viewer, 4, false);
    const QImage fullFour = painted(viewer, 4, true);
    ASSERT_NE(fastFour, fullFour);
    // Painting the references left its own value behind. It is set to true explicitly so that the
    // timer pass can be seen turning it off.
    viewer->Smooth = true;

    for (int32_t step = 1; step <= 3; ++step) {
        viewer->ScrollBar1->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        ASSERT_TRUE(viewer->ScrollTimer->Enabled()) << step;
        // The handler is called directly, so the test needs no event loop and no waiting. It stops
        // its own timer and starts the 500 ms one for the quality pass.
        viewer->ScrollTimerTimer();
        EXPECT_FALSE(viewer->ScrollTimer->Enabled());
        EXPECT_FALSE(viewer->Smooth);
        EXPECT_TRUE(viewer->ScoutRedrawFlag);
        EXPECT_TRUE(viewer->ScrollTimerSmooth->Enabled());
        EXPECT_EQ(viewer->ScrollTimerSmooth->Interval(), 500u);
    }
    EXPECT_EQ(viewer->ScrollBar1->Position(), 3);
    EXPECT_EQ(viewer->FindTile(1)->Picture(), fastFour);

    // Cleared by hand, because the fast passes have already set it and the quality pass must be
    // seen to set it itself.
    viewer->ScoutRedrawFlag = false;
    viewer->ScrollTimerSmoothTimer();
    EXPECT_FALSE(viewer->ScrollTimerSmooth->Enabled());
    EXPECT_TRUE(viewer->Smooth);
    EXPECT_TRUE(viewer->ScoutRedrawFlag);
    EXPECT_EQ(viewer->FindTile(1)->Picture(), fullFour);
}

TEST_F(QualityBurst, FullQualityWaitsForAnAnnotationBeingEdited)
{
    makeImages(Slot, 5, 16, 16, 1, true);
    TFORM_MAIN* viewer = makeViewer(1, Slot);
    viewer->UpdateScrollRange();
    viewer->ScrollBar1->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    viewer->ScrollTimerTimer();
    const QImage fast = viewer->FindTile(1)->Picture();
    BQVAnnotation* edited = reinterpret_cast<BQVAnnotation*>(&viewer);   // only compared with null
    ScopedGlobal<BQVAnnotation*> editing(CurrentAnnotation, edited);
    // Smooth is switched on although an annotation is being edited, but the picture stays as the
    // fast pass left it: what is held back is the repaint.
    viewer->ScrollTimerSmoothTimer();
    EXPECT_TRUE(viewer->Smooth);
    EXPECT_EQ(viewer->FindTile(1)->Picture(), fast);
}

TEST_F(DriverFixture, ScrollTimerStaysOutDuringCineScrollDragAndNesting)
{
    makeImages(Slot, 9);
    TFORM_MAIN* viewer = makeViewer(5, Slot);
    // Each round sets exactly one of the three conditions, so each has to hold the handler back on
    // its own.
    for (int32_t which = 0; which < 3; ++which) {
        viewer->CineRunning = which == 0;
        viewer->ScrollDrag = which == 1;
        ScrollRepaintRunning = which == 2;
        viewer->ScrollTimer->SetEnabled(true);
        viewer->ScoutRedrawFlag = false;
        viewer->ScrollTimerTimer();
        // The timer stays enabled, so the held-back repaint gets another try at a later tick and
        // isn't lost.
        EXPECT_TRUE(viewer->ScrollTimer->Enabled()) << which;
        EXPECT_FALSE(viewer->ScoutRedrawFlag) << which;
    }
    viewer->CineRunning = false;
    viewer->ScrollDrag = false;
    // This flag is global and no ScopedGlobal restores it, so the test clears it by hand. The run
    // below must also leave it false, or later timer ticks would be held back.
    ScrollRepaintRunning = false;
    viewer->ScrollTimerTimer();
    EXPECT_FALSE(viewer->ScrollTimer->Enabled());
    EXPECT_FALSE(ScrollRepaintRunning);
}

TEST_F(DriverFixture, ScoutLinesWaitUntil400MsAfterTheLastStep)
{
    TFORM_MAIN* viewer = makeViewer(1, NO_SERIES_SLOT);
    uint32_t now = 10000;
    viewer->TickCount = [&] { return now; };
    viewer->LastScrollTick = 10000;
    viewer->ScoutRedrawTimer->SetEnabled(true);
    // Exactly 400 ms have passed and that is not enough; the wait ends at 401.
    now = 10400;
    viewer->ScoutRedrawTimerTimer();
    EXPECT_TRUE(viewer->ScoutRedrawTimer->Enabled());
    now = 10401;
    {
        // The time is up now, but an annotation being edited still holds the scout lines back. The
        // pointer is not a real annotation and must not be followed.
        ScopedGlobal<BQVAnnotation*> editing(CurrentAnnotation, reinterpret_cast<BQVAnnotation*>(viewer));
        viewer->ScoutRedrawTimerTimer();
        EXPECT_TRUE(viewer->ScoutRedrawTimer->Enabled());
    }
    viewer->ScoutRedrawTimerTimer();
    EXPECT_FALSE(viewer->ScoutRedrawTimer->Enabled());
}

// ---- the active image on the visible rows -----------------------------------------

struct ActiveCase {
    const char* name;
    int32_t code;       // tile layout
    int32_t images;
    int32_t position;
    // The image marked active before the call. Its column is kept when it moves: in 3 columns,
    // image 2 above a first visible row of 4 to 6 goes to 5.
    int32_t active;
    int32_t unloaded;   // an image without its display record, 0: none
    int32_t expected;   // -1: none stays active
};

std::ostream& operator<<(std::ostream& out, const ActiveCase& c) { return out << c.name; }

// The active image goes to its own column in the nearest visible row. Code 6 at position 0 shows
// images 1 to 6, so image 12 in column 3 goes to 6. Code 5 at position 1 shows 3 to 6; image 1
// would go to 3, but that has no record, so the last image, 9, is taken.
class ActiveImage : public DriverFixture, public ::testing::WithParamInterface<ActiveCase>
{};

TEST_P(ActiveImage, MovesOntoTheVisibleRows)
{
    const ActiveCase& c = GetParam();
    loadSeries(Slot, c.images);
    // Removes the display record of one image while the image still counts in the series, so the
    // move can meet a target that can't be marked.
    if (c.unloaded > 0)
        store.deleteMyDataChange(TDataMan::ImageKey(Slot, c.unloaded));
    TFORM_MAIN* viewer = makeViewer(c.code, Slot);
    viewer->UpdateScrollRange();
    viewer->ScrollBar1->SetPosition(c.position);
    // Makes sure the bar accepted the position and did not clamp it, since the expected image
    // depends on which rows are visible.
    ASSERT_EQ(viewer->ScrollPosition(), c.position);
    change(Slot, c.active).ActiveImage = true;
    viewer->KeepActiveImageVisible();
    const int32_t count = store.HasSerieBilder(Slot)->ImageCount;
    // Goes through the whole series, so a mark left on the old image fails as well as one missing
    // on the new. An image without a record counts as not active.
    for (int32_t i = 1; i <= count; ++i) {
        const DataChange* record = store.HasDataChange(Slot, i);
        EXPECT_EQ(record != nullptr && record->ActiveImage, i == c.expected) << "image " << i;
    }
}

// Code 6 is 2 rows x 3 columns, code 5 2 x 2.
INSTANTIATE_TEST_SUITE_P(
    Grids, ActiveImage,
    ::testing::Values(ActiveCase{"OffTheTopSameColumnFirstRow", 6, 12, 1, 2, 0, 5},
                      ActiveCase{"OffTheTopThirdColumn", 6, 12, 2, 3, 0, 9},
                      ActiveCase{"BelowToTheLastRow", 6, 12, 0, 12, 0, 6},
                      ActiveCase{"VisibleStays", 6, 12, 1, 8, 0, 8},
                      ActiveCase{"SameColumnMissingGivesTheLast", 5, 9, 1, 1, 3, 9},
                      ActiveCase{"Below2x2", 5, 9, 0, 7, 0, 3}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
