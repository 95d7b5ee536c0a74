// Input, image and screen positions of annotation points in a viewer's tile,
// checked against a real turned and mirrored bitmap; turning the cut line.

#include "AnnotationTestSupport.h"
#include "BQVAnnotation.h"
#include "DeviceContext.h"
#include "LeadBitmap.h"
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

// The annotation takes ownership of the point; the returned pointer only serves to read or preset
// its positions.
QVAnnotationPoint* addInput(QVAnnotationPointList& annotation, int32_t x, int32_t y)
{
    return annotation.AddPoint(std::make_unique<QVAnnotationPoint>(x, y));
}

} // namespace

// ---- the worked examples ----------------------------------------------------------

TEST_F(ViewerWithStore, UnzoomedImageStoresHundredthsPlusOneAndComesBack)
{
    // Image and tile have the same size at 100 % without pan, so nothing is added for centring: x
    // = 100 becomes 100 * 100 + 1 = 10001.
    loadSeries(1, 512, 512);
    tileSize(512, 512);
    QVAnnotationPointList line(AnnotationLine);
    QVAnnotationPoint* p = addInput(line, 100, 50);
    line.StoreImagePositions(viewer.get(), Slot, 1);
    EXPECT_EQ(p->imageX, 10001);
    EXPECT_EQ(p->imageY, 5001);
    // The two zeros leave the tile size to the viewer. The stored 100.01 pixels are cut to 100, so
    // the extra hundredth does not show on the screen.
    line.ComputeScreenPositions(viewer.get(), Slot, 1, 0, 0);
    EXPECT_EQ(p->screenX, 100);
    EXPECT_EQ(p->screenY, 50);
}

// At 200 % the 256 pixel image fills the 512 tile, so only the pan shifts it: x = (300 + 51) / 2 =
// 175.5, stored as 17551. With the pan left at 51.2 it would be 175.6 and 17561, so the expected
// value also proves that the pan is cut to whole pixels first.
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

// The offset is stored relative to the tile width, and each pixel of it adds one percentage point:
// 150 + 50 = 200 %. Input 300 therefore lies at image pixel 150, and 100 at pixel 50.
TEST_F(ViewerWithStore, ZoomOffsetCountsInPixelsOfTheTileWidth)
{
    loadSeries(1, 256, 256);
    tileSize(512, 512);
    change(1).FitPercent = 150.0;
    change(1).ZoomOffset = TFORM_MAIN::PixelsToRelative(512, 50.0);   // 200 % in all
    QVAnnotationPointList line(AnnotationLine);
    QVAnnotationPoint* p = addInput(line, 300, 100);
    line.StoreImagePositions(viewer.get(), Slot, 1);
    EXPECT_EQ(p->imageX, 15001);
    EXPECT_EQ(p->imageY, 5001);
}

// An input coordinate of -1 means that there is none. One missing coordinate is enough to leave
// both image coordinates alone, so a point is not stored half old and half new.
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
    // The kept image position is used here even though the input is incomplete: 777 and 888
    // hundredths are 7.77 and 8.88 pixels, cut to 7 and 8.
    EXPECT_EQ(noX->screenX, 7);
    EXPECT_EQ(noX->screenY, 8);
}

// A caller's tile size with a zero in it is ignored as a whole and the viewer's 512 x 512 tile
// counts instead.
TEST_F(ViewerWithStore, TileSizeOfTheCallerOnlyWhenBothAreGiven)
{
    loadSeries(1, 256, 256);
    tileSize(512, 512);
    change(1).FitPercent = 200.0;
    QVAnnotationPointList line(AnnotationLine);
    QVAnnotationPoint* p = line.AddPoint(std::make_unique<QVAnnotationPoint>(-1, -1));
    p->imageX = 10000;
    p->imageY = 5000;

    // Taking the height of 100 by itself would centre the 512 pixel picture at (100 - 512) / 2 =
    // -206 and give y = -106 instead of 100.
    line.ComputeScreenPositions(viewer.get(), Slot, 1, 0, 100);
    EXPECT_EQ(p->screenX, 200);
    EXPECT_EQ(p->screenY, 100);
    // Here the width of 1024 by itself would shift x by 256, to 456.
    line.ComputeScreenPositions(viewer.get(), Slot, 1, 1024, 0);
    EXPECT_EQ(p->screenX, 200);
    EXPECT_EQ(p->screenY, 100);
    // A 1024 x 768 tile centres the 512 x 512 picture 256 and 128 further in.
    line.ComputeScreenPositions(viewer.get(), Slot, 1, 1024, 768);
    EXPECT_EQ(p->screenX, 456);
    EXPECT_EQ(p->screenY, 228);
}

// The point has a complete input position, so its unchanged values come from the missing viewer or
// image and not from the rule for -1. The four presets differ from each other, which also shows up
// a value written to the wrong field.
TEST_F(ViewerWithStore, NoViewerOrNoImageChangesNothing)
{
    loadSeries(1, 512, 512);
    tileSize(512, 512);
    QVAnnotationPointList line(AnnotationLine);
    QVAnnotationPoint* p = addInput(line, 100, 50);
    p->imageX = 1;
    p->imageY = 2;
    p->screenX = 3;
    p->screenY = 4;
    // A plain QObject can be passed as the viewer but is not a viewer window; it has to be treated
    // like null.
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
    // Asking for positions on an image that is not loaded must not load it as a side effect.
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
    // The given 1024 x 1024 is complete, yet it has no effect on this control: used, it would
    // centre the picture 256 pixels further in and give (512, 384).
    control.ComputeScreenPositions(viewer.get(), Slot, 1, 1024, 1024);
    EXPECT_EQ(control.GetCenter()->screenX, 256);
    EXPECT_EQ(control.GetCenter()->screenY, 128);
}

// ---- the eight orientation states, zoomed and panned -------------------------------

namespace {

// One orientation state: the index of the active turn slot, and whether it acts with kind 2 or
// with its other operation.
struct StateCase {
    int32_t slot;
    bool kind2;
};

// GoogleTest finds this overload through the type's namespace and prints the text in failures
// instead of the raw bytes.
void PrintTo(const StateCase& c, std::ostream* os)
{
    *os << "slot " << c.slot << (c.kind2 ? " kind 2" : " other kind");
}

// Test names may not contain spaces, so this text is built apart from the one PrintTo writes.
std::string stateName(const ::testing::TestParamInfo<StateCase>& info)
{
    return "Slot" + std::to_string(info.param.slot) + (info.param.kind2 ? "Kind2" : "Other");
}

const std::vector<StateCase> AllStates = {{0, true}, {0, false}, {1, true}, {1, false},
                                          {2, true}, {2, false}, {3, true}, {3, false}};

// The sides differ and the marker is off centre on both axes: mirrored, it lands at column 23 or
// row 21. A wrong swap or mirror in the mapping therefore gives another pixel and cannot pass by
// symmetry.
constexpr int32_t FileWidth = 64;
constexpr int32_t FileHeight = 32;
constexpr int32_t MarkerX = 40;
constexpr int32_t MarkerY = 10;
constexpr uint8_t MarkerValue = 200;
constexpr int32_t TileWidth = 250;   // 400 pan units per pixel: whole pixels stay whole
constexpr int32_t TileHeight = 200;

// The orientation values of each state, reached from the file orientation
// by the viewer's own operations.
std::map<std::pair<int32_t, bool>, std::vector<int16_t>> reachableStates()
{
    // Searches from the file orientation through the four viewer operations and keeps the first
    // set of values found for each pair of slot and kind. Taking the values from real operations
    // keeps the test to orientations a viewer can produce.
    std::map<std::pair<int32_t, bool>, std::vector<int16_t>> states;
    // The turn slots are read from entries 1 to 8. In this start order entry 1 is 1 and entry 2 is
    // 2, which makes slot 0 active with kind 2, the unturned state.
    std::vector<std::vector<int16_t>> queue{{0, 1, 2, 3, 4, 5, 6, 7, 8}};
    while (!queue.empty()) {
        // The values are copied out because pop_back destroys the element they come from.
        std::vector<int16_t> values = queue.back();
        queue.pop_back();
        int16_t raw[9];
        std::copy(values.begin(), values.end(), raw);
        const TFORM_MAIN::TurnSlots turns = TFORM_MAIN::TurnSlotsOf(raw);
        for (int32_t k = 0; k < 4; ++k) {
            if (turns.Slot[k].Active != 1)
                continue;
            const auto key = std::make_pair(k, turns.Slot[k].Kind == 2);
            // A known state is not expanded again. Without this stop the search would not end,
            // since the operations lead back to earlier states, as two equal mirrorings do.
            if (states.count(key) != 0)
                break;
            states[key] = values;
            for (OrientationOperation op : {OrientationOperation::Flip, OrientationOperation::Reverse,
                                            OrientationOperation::TurnPlus90, OrientationOperation::TurnMinus90}) {
                int16_t next[9];
                // PermuteOrientation changes the array in place, so each operation starts from a
                // fresh copy of the current state.
                std::copy(values.begin(), values.end(), next);
                PermuteOrientation(next, op);
                queue.emplace_back(next, next + 9);
            }
            break;
        }
    }
    return states;
}

class MarkerInEveryState : public ViewerWithStore, public ::testing::WithParamInterface<StateCase> {};

} // namespace

// Checks the mapping against painted pixels and not just against its own inverse. A bitmap with
// one bright pixel is turned, painted into a tile and searched for that pixel; the place found is
// fed in as input and must lead back to the marker's position in the unturned file.
TEST_P(MarkerInEveryState, InputOnTheMarkerStoresThePixelOfTheMarker)
{
    const StateCase state = GetParam();
    loadSeries(1, FileWidth, FileHeight);
    tileSize(TileWidth, TileHeight);

    const auto states = reachableStates();
    // Checked before the lookup, because at() throws for a state the search did not reach.
    ASSERT_EQ(states.size(), 8u);
    const std::vector<int16_t>& values = states.at({state.slot, state.kind2});
    std::copy(values.begin(), values.end(), std::begin(change(1).Orientation));

    // The file picture with its marker (rows count from the bottom), turned
    // and mirrored by the bitmap operations of the state.
    BITMAPHANDLE bitmap;
    ASSERT_EQ(L_InitBitmap(&bitmap, sizeof(BITMAPHANDLE), FileWidth, FileHeight, 8), LEAD_SUCCESS);
    ASSERT_EQ(L_AllocateBitmap(&bitmap, 1), LEAD_SUCCESS);
    // Row 10 from the top is row 32 - 1 - 10 = 21 in memory, and at 8 bits per pixel the column is
    // also the byte offset within the row.
    bitmap.Data[static_cast<size_t>((FileHeight - 1 - MarkerY) * bitmap.BytesPerLine + MarkerX)] = MarkerValue;
    int32_t width = FileWidth;
    int32_t height = FileHeight;
    auto flip = [&] { ASSERT_EQ(L_FlipBitmap(&bitmap), LEAD_SUCCESS); };
    auto reverse = [&] { ASSERT_EQ(L_ReverseBitmap(&bitmap), LEAD_SUCCESS); };
    // Angles are in hundredths of a degree, so 9000 is a quarter turn. Each quarter turn exchanges
    // the sides, which width and height follow for the size checks and the paint rectangle.
    auto turn = [&](int32_t angle) {
        ASSERT_EQ(L_RotateBitmap(&bitmap, angle, 1, 0), LEAD_SUCCESS);
        std::swap(width, height);
    };
    // Even numbers are kind 2 and odd ones the other operation: slot 1 with the other operation is
    // 1 * 2 + 1 = 3. Each case must produce the same display as the orientation values set above.
    switch (state.slot * 2 + (state.kind2 ? 0 : 1)) {
    case 0: break;
    case 1: flip(); turn(27000); break;
    case 2: turn(9000); break;
    case 3: flip(); break;
    case 4: flip(); reverse(); break;
    case 5: flip(); turn(9000); break;
    case 6: turn(27000); break;
    default: reverse(); break;
    }
    ASSERT_EQ(bitmap.Width, width);
    ASSERT_EQ(bitmap.Height, height);
    // loadSeries entered the file's size, but the mapping needs the size as displayed, which is 32
    // x 64 after a quarter turn.
    store.GetDataStruct(Slot, 1)->DisplayWidth = width;
    store.GetDataStruct(Slot, 1)->DisplayHeight = height;
    *store.GetLeadBitmap(Slot, 1, 0) = bitmap;

    // 200 % plus 50 pixels of zoom offset (250 %), panned 10 pixels left and
    // 6 down; the picture lies centred, moved against the pan.
    change(1).FitPercent = 200.0;
    change(1).ZoomOffset = TFORM_MAIN::PixelsToRelative(TileWidth, 50.0);
    // At 400 units per pixel the pans are exactly 4000 and -2400, so the casts lose nothing.
    change(1).PanX = static_cast<int32_t>(TFORM_MAIN::PixelsToPan(TileWidth, 10.0));
    change(1).PanY = static_cast<int32_t>(TFORM_MAIN::PixelsToPan(TileWidth, -6.0));
    const double zoom = 2.5;
    RECT rect;
    // Unturned, the picture is 160 x 80 on the tile: left = 45 - 10 = 35 and top = 60 + 6 = 66.
    // After a quarter turn it is 80 x 160, with left 75 and top 26. Both come out whole, so the
    // casts do not move the picture against the mapping.
    rect.left = static_cast<int32_t>((TileWidth - width * zoom) / 2 - 10);
    rect.top = static_cast<int32_t>((TileHeight - height * zoom) / 2 + 6);
    rect.right = rect.left + static_cast<int32_t>(width * zoom);
    rect.bottom = rect.top + static_cast<int32_t>(height * zoom);
    QImage tile(TileWidth, TileHeight, QImage::Format_RGB32);
    tile.fill(QColor(0, 0, 255));
    {
        // The inner scope ends the device context before the tile's pixels are read.
        DeviceContext dc(&tile);
        ASSERT_EQ(L_PaintDC(&dc, store.GetLeadBitmap(Slot, 1, 0), nullptr, nullptr, &rect, nullptr, SRCCOPY),
                  LEAD_SUCCESS);
    }

    // The marker's block on the tile (grey; the picture black, the tile blue).
    int32_t minX = TileWidth, minY = TileHeight, maxX = -1, maxY = -1;
    for (int32_t y = 0; y < TileHeight; ++y) {
        for (int32_t x = 0; x < TileWidth; ++x) {
            const QColor c(tile.pixel(x, y));
            // The blue tile has red 0 and the black picture fails the threshold, so only the grey
            // marker of value 200 passes.
            if (c.red() > 150 && c.red() == c.blue()) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
        }
    }
    // maxX keeps its start value of -1 when no pixel matched; going on would use a meaningless
    // middle as input.
    ASSERT_GE(maxX, 0) << "marker not painted";
    // At 250 % one image pixel covers more than one tile pixel, so the middle of the block is used
    // to stay clear of its edges.
    const int32_t inputX = (minX + maxX) / 2;
    const int32_t inputY = (minY + maxY) / 2;

    QVAnnotationFloat distance(AnnotationDistance);
    QVAnnotationPoint* p = addInput(distance, inputX, inputY);
    distance.StoreImagePositions(viewer.get(), Slot, 1);
    // Any place within the marker's pixel is accepted, as hundredths above its corner: unturned,
    // input x = 136 gives (136 - 35) / 2.5 = 40.4 pixels, inside 4000 to 4100.
    EXPECT_GE(p->imageX, MarkerX * 100);
    EXPECT_LE(p->imageX, MarkerX * 100 + 100);
    EXPECT_GE(p->imageY, MarkerY * 100);
    EXPECT_LE(p->imageY, MarkerY * 100 + 100);

    distance.ComputeScreenPositions(viewer.get(), Slot, 1, 0, 0);
    // One pixel of tolerance covers the cut to whole numbers on the way there and back.
    EXPECT_LE(std::abs(p->screenX - inputX), 1);
    EXPECT_LE(std::abs(p->screenY - inputY), 1);
}

INSTANTIATE_TEST_SUITE_P(Annotations, MarkerInEveryState, ::testing::ValuesIn(AllStates), stateName);

// ---- turning the cut line --------------------------------------------------------------

struct RotateCase {
    int32_t mouseX;
    int32_t mouseY;
    // Expected angle in degrees, clockwise from straight up. A line has no direction, so opposite
    // mouse places share an angle: down right and up left both give 135, and straight below gives
    // 0, not 180.
    float angle;
};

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
    // Image pixel 256 lies at tile pixel 256 here, and the angle is taken from that point: mouse
    // (356, 156) is 100 right and 100 up, hence 45 degrees.
    control.GetCenter()->imageX = 25600;
    control.GetCenter()->imageY = 25600;
    // Deliberately not where the image position falls. An angle measured from (250, 260) would
    // miss the expected values, for example about 2 degrees instead of 0 for mouse (256, 100).
    control.GetCenter()->screenX = 250;
    control.GetCenter()->screenY = 260;
    // None of the cases expects 33, so a call that changes nothing fails.
    control.SetValue0(33.0f);
    control.RotateCutLine(viewer.get(), Slot, 1, 0, 0, GetParam().mouseX, GetParam().mouseY);
    EXPECT_FLOAT_EQ(control.GetValue0(), GetParam().angle);
    // The centre's input position takes its screen position.
    EXPECT_EQ(control.GetCenter()->x, 250);
    EXPECT_EQ(control.GetCenter()->y, 260);
    // Turning does not store the new input position back into the image; from x = 250 that would
    // have given 25001.
    EXPECT_EQ(control.GetCenter()->imageX, 25600);
}

INSTANTIATE_TEST_SUITE_P(Annotations, RotateTowardsTheMouse,
                         ::testing::Values(RotateCase{256, 100, 0.0f},     // straight above
                                           RotateCase{256, 400, 0.0f},     // straight below
                                           RotateCase{400, 256, 90.0f},    // right
                                           RotateCase{356, 156, 45.0f},    // up and right
                                           RotateCase{356, 356, 135.0f},   // down and right
                                           RotateCase{156, 156, 135.0f})); // up and left

// Mouse (400, 256) would turn the line to 90 degrees if one of these calls were carried out. Image
// 3 does not exist in the series of one image.
TEST_F(ViewerWithStore, CutLineKeepsItsAngleWithoutViewerOrImage)
{
    loadSeries(1, 512, 512);
    tileSize(512, 512);
    QVMPRAnno control(AnnotationMprCutLine, 512, 512);
    control.SetValue0(33.0f);
    QObject other;
    control.RotateCutLine(&other, Slot, 1, 0, 0, 400, 256);
    control.RotateCutLine(nullptr, Slot, 1, 0, 0, 400, 256);
    control.RotateCutLine(viewer.get(), Slot, 3, 0, 0, 400, 256);
    EXPECT_EQ(control.GetValue0(), 33.0f);
    // Other annotations have no angle to turn.
    QVAnnotationFloat distance(AnnotationDistance);
    // Viewer and image are valid this time, so the value stays 0 because of the annotation's type
    // alone.
    distance.RotateCutLine(viewer.get(), Slot, 1, 0, 0, 400, 256);
    EXPECT_EQ(distance.GetValue0(), 0.0f);
}
