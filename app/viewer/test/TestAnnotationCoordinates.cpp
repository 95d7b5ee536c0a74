// Input, image and screen positions of annotation points in a viewer's tile,
// checked against a real turned and mirrored bitmap; turning the cut line.

#include "AnnotationTestSupport.h"
#include "DeviceContext.h"
#include "LeadBitmap.h"
#include "QVAnnotationPointList.h"
#include "StoredOrientation.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QObject>

#include <cstdlib>
#include <map>
#include <ostream>
#include <utility>
#include <vector>

using annotationtest::ViewerWithStore;

namespace {

// Adds a point that has only an input position. The list takes ownership, so the returned pointer
// is borrowed and stays usable only while the annotation keeps the point.
QVAnnotationPoint* addInput(QVAnnotationPointList& annotation, int32_t x, int32_t y)
{
    return annotation.AddPoint(std::make_unique<QVAnnotationPoint>(x, y));
}

} // namespace

// ---- the worked examples ----------------------------------------------------------

TEST_F(ViewerWithStore, UnzoomedImageStoresHundredthsPlusOneAndComesBack)
{
    // Image and tile have the same size, so one tile pixel is one image pixel. Input 100 becomes
    // 100 * 100 + 1 = 10001 hundredths, and 10001 / 100, cut to a whole number, gives 100 again.
    loadSeries(1, 512, 512);
    tileSize(512, 512);
    QVAnnotationPointList line(AnnotationLine);
    QVAnnotationPoint* p = addInput(line, 100, 50);
    line.StoreImagePositions(viewer.get(), Slot, 1);
    EXPECT_EQ(p->imageX, 10001);
    EXPECT_EQ(p->imageY, 5001);
    line.ComputeScreenPositions(viewer.get(), Slot, 1, 0, 0);
    EXPECT_EQ(p->screenX, 100);
    EXPECT_EQ(p->screenY, 50);
}

// At 200 % the 256 pixel image fills the 512 tile, so only the pan shifts it. X is (300 + 51) / 2
// = 175.5 image pixels, stored as 17551; Y has no pan and is 100 / 2 = 50, stored as 5001. The way
// back is 175.51 * 2 - 51, cut to 300.
TEST_F(ViewerWithStore, ZoomAndPanInUnitsOfTheTileWidth)
{
    loadSeries(1, 256, 256);
    tileSize(512, 512);
    change(1).FitPercent = 200.0;
    change(1).ZoomOffset = 0.0;
    change(1).PanX = 10000;   // 51.2 pixels of a 512 tile, cut to 51
    QVAnnotationText text(AnnotationText);
    QVAnnotationPoint* p = addInput(text, 300, 100);
    text.StoreImagePositions(viewer.get(), Slot, 1);
    EXPECT_EQ(p->imageX, 17551);
    EXPECT_EQ(p->imageY, 5001);
    text.ComputeScreenPositions(viewer.get(), Slot, 1, 0, 0);
    EXPECT_EQ(p->screenX, 300);
    EXPECT_EQ(p->screenY, 100);
}

TEST_F(ViewerWithStore, ZoomOffsetCountsInPixelsOfTheTileWidth)
{
    loadSeries(1, 256, 256);
    tileSize(512, 512);
    change(1).FitPercent = 150.0;
    // The offset is stored relative to the tile width, so the 512 here has to match the width
    // given to tileSize. The 50 pixels add 50 percentage points to the fit of 150, and input 300
    // then lies at image pixel 150.
    change(1).ZoomOffset = TFORM_MAIN::PixelsToRelative(512, 50.0);   // 200 % in all
    QVAnnotationPointList line(AnnotationLine);
    QVAnnotationPoint* p = addInput(line, 300, 100);
    line.StoreImagePositions(viewer.get(), Slot, 1);
    EXPECT_EQ(p->imageX, 15001);
    EXPECT_EQ(p->imageY, 5001);
}

// A -1 in either coordinate marks the whole input position as missing: both image coordinates
// stay, even the one whose input is given. 777 and 888 are values the conversion of 40 could not
// produce.
TEST_F(ViewerWithStore, PointWithoutInputPositionKeepsItsImagePosition)
{
    loadSeries(1, 512, 512);
    tileSize(512, 512);
    QVAnnotationPointList area(AnnotationArea);
    QVAnnotationPoint* noX = addInput(area, -1, 40);
    QVAnnotationPoint* noY = addInput(area, 40, -1);
    QVAnnotationPoint* both = addInput(area, 40, 40);
    for (QVAnnotationPoint* p : {noX, noY, both}) {
        p->imageX = 777;
        p->imageY = 888;
    }
    area.StoreImagePositions(viewer.get(), Slot, 1);
    EXPECT_EQ(noX->imageX, 777);
    EXPECT_EQ(noX->imageY, 888);
    EXPECT_EQ(noY->imageX, 777);
    EXPECT_EQ(noY->imageY, 888);
    EXPECT_EQ(both->imageX, 4001);
    // Screen positions come for every point.
    area.ComputeScreenPositions(viewer.get(), Slot, 1, 0, 0);
    // At 100 % the kept 777 and 888 hundredths are 7.77 and 8.88 pixels, cut to 7 and 8.
    EXPECT_EQ(noX->screenX, 7);
    EXPECT_EQ(noX->screenY, 8);
}

TEST_F(ViewerWithStore, TileSizeOfTheCallerOnlyWhenBothAreGiven)
{
    loadSeries(1, 256, 256);
    tileSize(512, 512);
    change(1).FitPercent = 200.0;
    QVAnnotationPointList line(AnnotationLine);
    // The point gets its image position by hand, so the screen positions depend on nothing stored
    // from an input: 100 and 50 image pixels at 200 % are 200 and 100.
    QVAnnotationPoint* p = line.AddPoint(std::make_unique<QVAnnotationPoint>(-1, -1));
    p->imageX = 10000;
    p->imageY = 5000;

    // One side given as 0 makes the call use the viewer's own 512 x 512 tile for both sides, so
    // neither the lone 100 nor the lone 1024 below moves the point.
    line.ComputeScreenPositions(viewer.get(), Slot, 1, 0, 100);
    EXPECT_EQ(p->screenX, 200);
    EXPECT_EQ(p->screenY, 100);
    line.ComputeScreenPositions(viewer.get(), Slot, 1, 1024, 0);
    EXPECT_EQ(p->screenX, 200);
    EXPECT_EQ(p->screenY, 100);
    // A 1024 x 768 tile centres the 512 x 512 picture 256 and 128 further in.
    line.ComputeScreenPositions(viewer.get(), Slot, 1, 1024, 768);
    // The zoom stays at 200 % for the larger tile; only the centring changes: 200 + (1024 - 512) /
    // 2 = 456 and 100 + (768 - 512) / 2 = 228.
    EXPECT_EQ(p->screenX, 456);
    EXPECT_EQ(p->screenY, 228);
}

TEST_F(ViewerWithStore, NoViewerOrNoImageChangesNothing)
{
    loadSeries(1, 512, 512);
    tileSize(512, 512);
    QVAnnotationPointList line(AnnotationLine);
    QVAnnotationPoint* p = addInput(line, 100, 50);
    // Four different values, so that a write to any one field shows.
    p->imageX = 1;
    p->imageY = 2;
    p->screenX = 3;
    p->screenY = 4;
    // The calls take a plain QObject, so an object that is no viewer can reach them just as a null
    // pointer can; both must be ignored.
    QObject other;
    line.StoreImagePositions(&other, Slot, 1);
    line.StoreImagePositions(nullptr, Slot, 1);
    line.ComputeScreenPositions(&other, Slot, 1, 0, 0);
    // Image 2 is not loaded.
    line.StoreImagePositions(viewer.get(), Slot, 2);
    EXPECT_EQ(p->imageX, 1);
    EXPECT_EQ(p->imageY, 2);
    EXPECT_EQ(p->screenX, 3);
    EXPECT_EQ(p->screenY, 4);
    // Asking for the positions must not load the image as a side effect either.
    EXPECT_FALSE(store.IsImageLoaded(Slot, 2));
}

TEST_F(ViewerWithStore, MprCentreFollowsItsInputAndAlwaysTheViewersTile)
{
    loadSeries(1, 512, 512);
    tileSize(512, 512);
    QVMPRAnno control(AnnotationMprCutLine, 512, 512);
    control.GetCenter()->x = 256;
    control.GetCenter()->y = 128;
    control.StoreImagePositions(viewer.get(), Slot, 1);
    EXPECT_EQ(control.GetCenter()->imageX, 25601);
    EXPECT_EQ(control.GetCenter()->imageY, 12801);
    // The 1024 x 1024 tile is ignored here, unlike for a point list. Had it counted, centring
    // would have moved the point by 256 each way, to (512, 384).
    control.ComputeScreenPositions(viewer.get(), Slot, 1, 1024, 1024);
    EXPECT_EQ(control.GetCenter()->screenX, 256);
    EXPECT_EQ(control.GetCenter()->screenY, 128);
}

// ---- the eight orientation states, zoomed and panned -------------------------------

namespace {

using coordstest::AllStates;
using coordstest::StateCase;
using coordstest::stateName;

// The sides differ, so a quarter turn that fails to swap them shows. The marker lies off both
// middle axes (mirrored, column 40 becomes 23 and row 10 becomes 21), so each of the eight states
// puts it in a different place.
constexpr int32_t MarkedFileWidth = 64;
constexpr int32_t MarkedFileHeight = 32;
constexpr int32_t MarkedPixelX = 40;
constexpr int32_t MarkedPixelY = 10;
constexpr uint8_t MarkedPixelValue = 200;
constexpr int32_t TileWidth = 250;   // 400 pan units per pixel: whole pixels stay whole
constexpr int32_t TileHeight = 200;

// Combines the viewer and store fixture with one orientation state as parameter; the test body
// runs once for each state.
class AnnotationOnMarkerInEveryState : public ViewerWithStore, public ::testing::WithParamInterface<StateCase> {};

} // namespace

TEST_P(AnnotationOnMarkerInEveryState, InputOnTheMarkerStoresThePixelOfTheMarker)
{
    const StateCase state = GetParam();
    loadSeries(1, MarkedFileWidth, MarkedFileHeight);
    tileSize(TileWidth, TileHeight);

    const auto states = coordstest::reachableStates();
    ASSERT_EQ(states.size(), 8u);
    // The reference points into the local map, which therefore has to outlive the copy into the
    // image's orientation values.
    const std::vector<int16_t>& values = states.at({state.slot, state.kind2});
    std::copy(values.begin(), values.end(), std::begin(change(1).Orientation));

    // The file picture with its marker (rows count from the bottom), turned
    // and mirrored by the bitmap operations of the state.
    BITMAPHANDLE bitmap;
    // A failed ASSERT inside the helper only leaves the helper; this wrapper ends the test too,
    // before the bitmap is used.
    ASSERT_NO_FATAL_FAILURE(
        coordstest::markerInState(state, MarkedFileWidth, MarkedFileHeight, MarkedPixelX, MarkedPixelY,
                                  MarkedPixelValue, 0, bitmap));
    const int32_t width = bitmap.Width;
    const int32_t height = bitmap.Height;
    // loadSeries set up the file's 64 x 32, but a quarter turn makes the bitmap 32 x 64, so the
    // store is given the size after the turn.
    store.GetDataStruct(Slot, 1)->DisplayWidth = width;
    store.GetDataStruct(Slot, 1)->DisplayHeight = height;
    *store.GetLeadBitmap(Slot, 1, 0) = bitmap;

    // 200 % plus 50 pixels of zoom offset (250 %), panned 10 pixels left and
    // 6 down; the picture lies centred, moved against the pan.
    change(1).FitPercent = 200.0;
    change(1).ZoomOffset = TFORM_MAIN::PixelsToRelative(TileWidth, 50.0);
    change(1).PanX = static_cast<int32_t>(TFORM_MAIN::PixelsToPan(TileWidth, 10.0));
    change(1).PanY = static_cast<int32_t>(TFORM_MAIN::PixelsToPan(TileWidth, -6.0));
    const double zoom = 2.5;
    // The expected place is worked out here independently of the annotation code. Unturned, 64 x
    // 32 becomes 160 x 80 with left (250 - 160) / 2 - 10 = 35 and top (200 - 80) / 2 + 6 = 66;
    // turned, 80 x 160 lies at 75 and 26. All are whole, so the casts lose nothing.
    RECT rect;
    rect.left = static_cast<int32_t>((TileWidth - width * zoom) / 2 - 10);
    rect.top = static_cast<int32_t>((TileHeight - height * zoom) / 2 + 6);
    rect.right = rect.left + static_cast<int32_t>(width * zoom);
    rect.bottom = rect.top + static_cast<int32_t>(height * zoom);
    QImage tile(TileWidth, TileHeight, QImage::Format_RGB32);
    tile.fill(QColor(0, 0, 255));
    {
        // The inner block ends the device context before the tile's pixels are read.
        DeviceContext dc(&tile);
        ASSERT_EQ(L_PaintDC(&dc, store.GetLeadBitmap(Slot, 1, 0), nullptr, nullptr, &rect, nullptr, SRCCOPY),
                  LEAD_SUCCESS);
    }

    // The marker's block on the tile (grey; the picture black, the tile blue).
    const auto [minX, minY, maxX, maxY] = coordstest::markerBlock(tile);
    ASSERT_GE(maxX, 0) << "marker not painted";
    const int32_t inputX = (minX + maxX) / 2;
    const int32_t inputY = (minY + maxY) / 2;

    QVAnnotationFloat distance(AnnotationDistance);
    QVAnnotationPoint* p = addInput(distance, inputX, inputY);
    distance.StoreImagePositions(viewer.get(), Slot, 1);
    // Any place within the marker's pixel is right: at 250 % one tile pixel is 40 hundredths of an
    // image pixel, so the middle of the painted block need not hit the pixel's centre.
    EXPECT_GE(p->imageX, MarkedPixelX * 100);
    EXPECT_LE(p->imageX, MarkedPixelX * 100 + 100);
    EXPECT_GE(p->imageY, MarkedPixelY * 100);
    EXPECT_LE(p->imageY, MarkedPixelY * 100 + 100);

    distance.ComputeScreenPositions(viewer.get(), Slot, 1, 0, 0);
    // Both directions keep whole numbers, so the way back may miss by one tile pixel.
    EXPECT_LE(std::abs(p->screenX - inputX), 1);
    EXPECT_LE(std::abs(p->screenY - inputY), 1);
}

INSTANTIATE_TEST_SUITE_P(Annotations, AnnotationOnMarkerInEveryState, ::testing::ValuesIn(AllStates), stateName);

// ---- turning the cut line --------------------------------------------------------------

struct RotateCase {
    int32_t mouseX;
    int32_t mouseY;
    float angle;
};

// GoogleTest finds this by the argument's namespace, so it has to stay beside RotateCase; without
// it a failure prints the raw bytes of the case.
void PrintTo(const RotateCase& c, std::ostream* os)
{
    *os << "mouse (" << c.mouseX << ", " << c.mouseY << ")";
}

class RotateTowardsTheMouse : public ViewerWithStore, public ::testing::WithParamInterface<RotateCase> {};

TEST_P(RotateTowardsTheMouse, AngleFromTheCentreOnTheTile)
{
    loadSeries(1, 512, 512);
    tileSize(512, 512);
    QVMPRAnno control(AnnotationMprCutLine, 512, 512);
    // Image and screen position disagree on purpose. The angle has to come from the image
    // position, tile point (256, 256): the mouse at (256, 100) then gives exactly 0, while the
    // stale (250, 260) would give about 2 degrees.
    control.GetCenter()->imageX = 25600;
    control.GetCenter()->imageY = 25600;
    control.GetCenter()->screenX = 250;
    control.GetCenter()->screenY = 260;
    // A start value that no case expects, so that the cases with angle 0 also prove a change.
    control.SetValue0(33.0f);
    control.RotateCutLine(viewer.get(), Slot, 1, 0, 0, GetParam().mouseX, GetParam().mouseY);
    EXPECT_FLOAT_EQ(control.GetValue0(), GetParam().angle);
    // The centre's input position takes its screen position.
    EXPECT_EQ(control.GetCenter()->x, 250);
    EXPECT_EQ(control.GetCenter()->y, 260);
    EXPECT_EQ(control.GetCenter()->imageX, 25600);
}

// Angles run clockwise from straight up and repeat after 180 degrees, since a line has no
// direction: up and left would be 315 and counts as 135, the same as down and right.
INSTANTIATE_TEST_SUITE_P(Annotations, RotateTowardsTheMouse,
                         ::testing::Values(RotateCase{256, 100, 0.0f},     // straight above
                                           RotateCase{256, 400, 0.0f},     // straight below
                                           RotateCase{400, 256, 90.0f},    // right
                                           RotateCase{356, 156, 45.0f},    // up and right
                                           RotateCase{356, 356, 135.0f},   // down and right
                                           RotateCase{156, 156, 135.0f})); // up and left

TEST_F(ViewerWithStore, CutLineKeepsItsAngleWithoutViewerOrImage)
{
    loadSeries(1, 512, 512);
    tileSize(512, 512);
    QVMPRAnno control(AnnotationMprCutLine, 512, 512);
    control.SetValue0(33.0f);
    QObject other;
    control.RotateCutLine(&other, Slot, 1, 0, 0, 400, 256);
    control.RotateCutLine(nullptr, Slot, 1, 0, 0, 400, 256);
    // Only image 1 is loaded, so image 3 stands for the missing image.
    control.RotateCutLine(viewer.get(), Slot, 3, 0, 0, 400, 256);
    EXPECT_EQ(control.GetValue0(), 33.0f);
    // Other annotations have no angle to turn.
    QVAnnotationFloat distance(AnnotationDistance);
    distance.RotateCutLine(viewer.get(), Slot, 1, 0, 0, 400, 256);
    EXPECT_EQ(distance.GetValue0(), 0.0f);
}
