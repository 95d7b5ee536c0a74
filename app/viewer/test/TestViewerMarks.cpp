// The 3D cursor mark's strokes, the pan correction for a zoom about a point,
// the magnifier rectangles, the clipping of the image rectangle, the release
// of the magnifier picture and the focus-sink key handler.

#include "CoordsTestSupport.h"
#include "MagnifierState.h"
#include "SettingsGlobals.h"
#include "VclControls.h"

#include <gtest/gtest.h>

using coordstest::ViewerOverStore;
using viewertest::ScopedGlobal;

// ---- 3D cursor mark ------------------------------------------------------------------

TEST(Viewer3DCursor, DefaultCrossSpansThirtyNineWithAFreeCentreOfTwentyTwo)
{
    // The gap is measured from the centre to each side, and the arm begins beyond it, so a stroke
    // covers the distances 22 to 22 + 17 = 39. To the left of x = 100 that is 61 to 78.
    const ScopedGlobal<bool> cross(Setting3DCursorCross, true);
    const ScopedGlobal<int32_t> arm(Setting3DCursorCrossLineWidth, 17);
    const ScopedGlobal<int32_t> gap(Setting3DCursorCrossGapWidth, 22);
    const TFORM_MAIN::Cursor3DShape shape = TFORM_MAIN::Cursor3DShapeAt(100, 50);
    ASSERT_TRUE(shape.Cross);
    EXPECT_EQ(shape.From[0], (POINT{61, 50}));
    EXPECT_EQ(shape.To[0], (POINT{78, 50}));
    EXPECT_EQ(shape.From[1], (POINT{139, 50}));
    EXPECT_EQ(shape.To[1], (POINT{122, 50}));
    // The vertical strokes run from the inner end outwards, 50 - 22 = 28 to 50 - 39 = 11, while
    // the horizontal ones above run from the outer end inwards.
    EXPECT_EQ(shape.From[2], (POINT{100, 28}));
    EXPECT_EQ(shape.To[2], (POINT{100, 11}));
    EXPECT_EQ(shape.From[3], (POINT{100, 72}));
    EXPECT_EQ(shape.To[3], (POINT{100, 89}));
}

// A diameter setting and the radius expected from it.
struct CircleCase {
    int32_t diameter;
    int32_t radius;
};

class Cursor3DCircle : public ::testing::TestWithParam<CircleCase> {};

TEST_P(Cursor3DCircle, RadiusIsHalfTheDiameterAndAtLeastOne)
{
    const ScopedGlobal<bool> cross(Setting3DCursorCross, false);
    const ScopedGlobal<int32_t> diameter(Setting3DCursorCircleDiameter, GetParam().diameter);
    const TFORM_MAIN::Cursor3DShape shape = TFORM_MAIN::Cursor3DShapeAt(100, 50);
    const int32_t r = GetParam().radius;
    ASSERT_FALSE(shape.Cross);
    // The corners are not in top-left order: the first has the smaller x and the larger y. A
    // radius of 40 gives (60, 90) and (140, 10).
    EXPECT_EQ(shape.Corner1, (POINT{100 - r, 50 + r}));
    EXPECT_EQ(shape.Corner2, (POINT{100 + r, 50 - r}));
}

// The half is cut to a whole number, so 5 gives 2 and 3 gives 1. Diameters of 1, 0 and -6 would
// fall below 1 and are raised to it.
INSTANTIATE_TEST_SUITE_P(Marks, Cursor3DCircle,
                         ::testing::Values(CircleCase{80, 40}, CircleCase{1, 1}, CircleCase{0, 1}, CircleCase{-6, 1},
                                           CircleCase{3, 1}, CircleCase{5, 2}),
                         coordstest::CaseIndexName());

// ---- pan correction -----------------------------------------------------------------------

struct RescaleCase {
    int32_t bitmap;
    // Zoom values are percentages, and the zoom in effect is the base plus an offset: 100 with
    // offsets 0 and 50 goes from 100 % to 150 %.
    double base;
    double oldOffset;
    double newOffset;
    int32_t pan;
};

// The viewer fixture is already a gtest fixture, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class PanCorrectionAtCentre : public ViewerOverStore, public ::testing::WithParamInterface<RescaleCase> {};

TEST_P(PanCorrectionAtCentre, IsZeroForAnyBitmapAndZoom)
{
    // The points 200 and 150 used below are the middle of this tile. With a pan of 0 the point
    // under the pointer stays in place at any zoom.
    tileSize(400, 300);
    const RescaleCase c = GetParam();
    EXPECT_EQ(viewer->RescalePanX(200, 0, c.bitmap, c.base, c.oldOffset, c.newOffset), 0);
    EXPECT_EQ(viewer->RescalePanY(150, 0, c.bitmap, c.base, c.oldOffset, c.newOffset), 0);
}

// The last two cases include zoom sums of zero: 100 - 100 before the change, and 0 both before and
// after it.
INSTANTIATE_TEST_SUITE_P(Marks, PanCorrectionAtCentre,
                         ::testing::Values(RescaleCase{512, 100, 0, 50, 0}, RescaleCase{37, 25, 10, -5, 0},
                                           RescaleCase{4000, 300, 0, 700, 0}, RescaleCase{1, 100, -100, 0, 0},
                                           RescaleCase{256, 0, 0, 0, 0}),
                         coordstest::CaseIndexName());

// The corrected pan keeps the image point under the pointer where it was.
TEST_F(ViewerOverStore, PanCorrectionKeepsThePointUnderThePointer)
{
    // The pointer at x = 50 lies 150 pixels left of the tile's centre, and the zoom goes from 60 %
    // to 100 %.
    tileSize(400, 300);
    const int32_t bitmapWidth = 512;
    const int32_t pointX = 50;
    const int32_t panX = 30;
    const double base = 60.0;
    const double oldOffset = 0.0;
    const double newOffset = 40.0;
    const int32_t correction = viewer->RescalePanX(pointX, panX, bitmapWidth, base, oldOffset, newOffset);
    EXPECT_NE(correction, 0);

    // Converts the same screen point under a given pan and zoom. ScreenToImage changes x and y in
    // place and takes a factor, so 60 % is passed as 0.6.
    auto imagePoint = [&](int32_t pan, double zoomPercent) {
        int32_t x = pointX;
        int32_t y = 0;
        TFORM_MAIN::ScreenToImage(x, y, TFORM_MAIN::TurnSlots{}, static_cast<float>(zoomPercent / 100.0), 0, pan,
                                  100, bitmapWidth, 300, 400);
        return x;
    };
    // The returned value is a difference to be added to the old pan, not the new pan itself.
    EXPECT_NEAR(imagePoint(panX, base + oldOffset), imagePoint(panX + correction, base + newOffset), 100);
    // Zooming in about a point left of the centre moves the pan left.
    EXPECT_LT(correction, 0);
}

TEST_F(ViewerOverStore, PanCorrectionCountsAZoomSumOfZeroAsOneHundredPercent)
{
    // The point at 10 is off the centre and the pan is 5, so a result of zero can only come from
    // equal zooms before and after. Both directions are tried, once per axis.
    tileSize(400, 300);
    // From 0 % (taken as 100 %) to 100 %: nothing changes.
    EXPECT_EQ(viewer->RescalePanX(10, 5, 512, 50, -50, 50), 0);
    EXPECT_EQ(viewer->RescalePanY(10, 5, 512, 50, 50, -50), 0);
}

// ---- magnifier rectangles ---------------------------------------------------------------------

class MagnifierRects : public ViewerOverStore
{
protected:
    // The tests overwrite the global magnifier freely. The copy taken here is put back by the
    // destructor, which also runs after a failed assertion.
    MagnifierRects() : saved(Magnifier) {}
    ~MagnifierRects() override { Magnifier = saved; }
    MagnifierState saved;
};

TEST_F(MagnifierRects, ThreeHundredPixelsAtFactorThreeTakeAHundredPixelSource)
{
    Magnifier.ZoomFactor = 3.0f;
    Magnifier.Width = 300;
    Magnifier.Height = 300;
    Magnifier.CentreX = 256;
    Magnifier.CentreY = 256;
    // The source side is 300 / (3 * 1.0) = 100, centred on 256, hence 206 to 306. The destination
    // keeps the full 300 around the same centre, 106 to 406.
    viewer->SetMagnifierRects(512, 512, 512, 512, 0, 0, 1.0);
    EXPECT_EQ(world.scratch.MagnifierSourceRect, (RECT{206, 206, 306, 306}));
    EXPECT_EQ(world.scratch.MagnifierDestRect, (RECT{106, 106, 406, 406}));
}

TEST_F(MagnifierRects, SourceRowsCountFromTheBottomAndFollowPanAndScale)
{
    // In the call below the vertical pan comes before the horizontal one, and the scale comes
    // last.
    Magnifier.ZoomFactor = 2.0f;
    Magnifier.Width = 200;
    Magnifier.Height = 100;
    Magnifier.CentreX = 50;
    Magnifier.CentreY = 40;
    // A 400 x 300 bitmap at scale 0.5 in a 200 x 200 tile, panned by (10, -20).
    viewer->SetMagnifierRects(400, 300, 200, 200, -20, 10, 0.5);
    // w = 200 / 1 = 200, h = 100; u = ((200 - 200) * 0.5 + 10) / 0.5 + 100 = 120;
    // v = ((150 - 200) * 0.5 - 20) / 0.5 + 80 = -10; u' = 20, v' = -60.
    EXPECT_EQ(world.scratch.MagnifierSourceRect, (RECT{20, 260, 220, 360}));
    // The destination is the centre plus and minus half the magnifier's size: 50 - 100 = -50 and
    // 40 - 50 = -10. Neither rectangle is cut to its bounds: the source rows, 300 + 60 - 100 = 260
    // to 360, run past the bitmap's 300.
    EXPECT_EQ(world.scratch.MagnifierDestRect, (RECT{-50, -10, 150, 90}));
}

TEST_F(MagnifierRects, ScaleOrFactorOfZeroDoesNotDivideByZero)
{
    // A factor and a scale of zero give the same result as 1 and 1: a source of 100 by 100 around
    // (50, 50), which is the whole bitmap.
    Magnifier.ZoomFactor = 0.0f;
    Magnifier.Width = 100;
    Magnifier.Height = 100;
    Magnifier.CentreX = 50;
    Magnifier.CentreY = 50;
    viewer->SetMagnifierRects(100, 100, 100, 100, 0, 0, 0.0);
    EXPECT_EQ(world.scratch.MagnifierSourceRect, (RECT{0, 0, 100, 100}));
}

// ---- clipping ------------------------------------------------------------------------------

TEST_F(ViewerOverStore, DestinationInsideTheTileKeepsTheWholeBitmap)
{
    // At 200 % the 240 x 120 bitmap fills exactly this 480 x 240 rectangle, which lies within the
    // 500 x 280 tile.
    world.scratch.PaintRect = RECT{10, 20, 490, 260};
    // The odd starting values show that the source rectangle is written even when nothing is cut.
    RECT source{1, 2, 3, 4};
    viewer->ClipImageRect(source, 240, 200.0, 280, 500, 120);
    EXPECT_EQ(source, (RECT{0, 0, 240, 120}));
    EXPECT_EQ(world.scratch.PaintRect, (RECT{10, 20, 490, 260}));
}

// The destination goes in through the scratch PaintRect and is clipped there in place, while the
// matching source part comes back through the argument. The name becomes part of the test's name,
// so it must be unique and made of letters, digits or underscores.
struct ClipCase {
    const char* name;
    RECT dest;
    double zoom;
    RECT source;
    RECT clipped;
};

class ClipImageRect : public ViewerOverStore, public ::testing::WithParamInterface<ClipCase> {};

// A 275 x 155 bitmap in a 500 x 280 tile.
TEST_P(ClipImageRect, CutsEachSideThatLeavesTheTile)
{
    const ClipCase c = GetParam();
    world.scratch.PaintRect = c.dest;
    RECT source;
    viewer->ClipImageRect(source, 275, c.zoom, 280, 500, 155);
    EXPECT_EQ(source, c.source);
    EXPECT_EQ(world.scratch.PaintRect, c.clipped);
}

// An overhang in tile pixels is divided by the zoom factor to get the bitmap pixels to cut. In
// AllSides the factor is 2: 20 on the left cuts 10 columns, 30 on the right cuts 15 and leaves
// 260, 10 at the top cuts 5 rows and leaves 150, and 20 at the bottom makes the rows start at 10.
// In TruncatesOverhang 5 / 3 is cut to 1.
INSTANTIATE_TEST_SUITE_P(
    Marks, ClipImageRect,
    ::testing::Values(
        // Top above the tile cuts the source's bottom rows (rows count from
        // the bottom); bottom beyond the tile cuts its top rows.
        ClipCase{"AllSides", {-20, -10, 530, 300}, 200.0, {10, 10, 260, 150}, {0, 0, 500, 280}},
        ClipCase{"TopOnly", {0, -30, 500, 250}, 200.0, {0, 0, 275, 140}, {0, 0, 500, 250}},
        ClipCase{"RightOnly", {0, 0, 540, 280}, 200.0, {0, 0, 255, 155}, {0, 0, 500, 280}},
        ClipCase{"ZeroZoomIsOne", {-20, 0, 500, 290}, 0.0, {20, 10, 275, 155}, {0, 0, 500, 280}},
        ClipCase{"TruncatesOverhang", {-5, 0, 500, 280}, 300.0, {1, 0, 275, 155}, {0, 0, 500, 280}}),
    [](const ::testing::TestParamInfo<ClipCase>& info) { return std::string(info.param.name); });

// ---- magnifier picture and focus edit --------------------------------------------------------

TEST_F(ViewerOverStore, FreeMagnifierBackupReleasesThePicture)
{
    viewer->FreeMagnifierBackup();   // none held: nothing
    EXPECT_EQ(viewer->MagnifierImage, nullptr);
    viewer->MagnifierImage = std::make_unique<TImage>(viewer.get());
    viewer->MagnifierImage->SetPicture(QImage(20, 20, QImage::Format_RGB32));
    viewer->FreeMagnifierBackup();
    EXPECT_EQ(viewer->MagnifierImage, nullptr);
}

TEST_F(ViewerOverStore, FocusEditSwallowsEveryKey)
{
    // The handler takes the key by reference and sets it to 0, which is how a VCL key handler
    // discards a key. Enter and Escape are treated like the printable ones.
    for (char key : {'a', '\r', '\x1b', '7'}) {
        char k = key;
        viewer->Edit1KeyPress(viewer->Edit1, k);
        EXPECT_EQ(k, 0);
    }
}

TEST_F(ViewerOverStore, Draw3DCursorOutlinesTheCircleInTheMarkColourWithItsHalo)
{
    // A diameter of 20 gives a radius of 10, so around (100, 100) the outline crosses the middle
    // row at x = 110.
    const ScopedGlobal<bool> cross(Setting3DCursorCross, false);
    const ScopedGlobal<int32_t> diameter(Setting3DCursorCircleDiameter, 20);
    const ColorSet saved = ActiveColorSet;
    ActiveColorSet[10] = RGB(255, 255, 0);
    QImage image = canvas(200, 200, QColor(1, 2, 3));
    {
        // The inner block ends the device context before the image's pixels are read.
        DeviceContext dc(&image);
        viewer->Draw3DCursor(&dc, 100, 100);
    }
    ActiveColorSet = saved;
    // On the circle of radius 10 the colour, just outside it the black halo;
    // the centre and the surroundings keep the picture.
    const QColor on(image.pixel(110, 100));
    // The limits are loose because smoothing may blend the yellow outline with its neighbours.
    EXPECT_GT(on.red(), 150);
    EXPECT_GT(on.green(), 150);
    EXPECT_LT(on.blue(), 60);
    EXPECT_LT(qGray(image.pixel(111, 100)), 40);
    EXPECT_EQ(QColor(image.pixel(100, 100)), QColor(1, 2, 3));
    EXPECT_EQ(QColor(image.pixel(100 - 30, 100)), QColor(1, 2, 3));
}

namespace {

TEST(ViewerMarkColour, TheCursorTakesTheActiveControlsColourOfTheSetInEffect)
{
    const ColorSet saved = ActiveColorSet;
    ActiveColorSet[10] = RGB(255, 60, 60);
    EXPECT_EQ(TFORM_MAIN::Cursor3DColourInEffect(), RGB(255, 60, 60));
    // A second colour shows that the entry is read at each call and not kept from the first one.
    ActiveColorSet[10] = RGB(1, 2, 3);
    EXPECT_EQ(TFORM_MAIN::Cursor3DColourInEffect(), RGB(1, 2, 3));
    // The colour set is global, so it is put back for the tests that follow.
    ActiveColorSet = saved;
}

} // namespace
