// Tile-relative units, fitting, the tile <-> image mapping in the eight
// orientation states (checked against real turned and mirrored bitmaps), pan
// clamping, zoom steps and the turned bitmap size.

#include "CoordsTestSupport.h"
#include "DeviceContext.h"
#include "LeadBitmap.h"
#include "StoredOrientation.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

using coordstest::ViewerOverStore;

namespace {

using Turns = TFORM_MAIN::TurnSlots;

// Builds a state with a single active slot; the other slots keep their defaults. Kind is 2 or 0,
// the two values the orientation states tell apart.
Turns oneSlot(int32_t slot, bool kind2)
{
    Turns turns;
    turns.Slot[slot].Active = 1;
    turns.Slot[slot].Kind = kind2 ? 2 : 0;
    return turns;
}

using coordstest::AllStates;
using coordstest::StateCase;
using coordstest::stateName;

} // namespace

// ---- unit conversions ----------------------------------------------------------

struct ConversionCase {
    // The tile width is 100000 units. At a width of 400 one pixel is 250 units, so 25000 units are
    // 100 pixels, and 25000 pixels are 6250000 units.
    int32_t width;
    double value;
    double toPixels;
    double toRelative;
};

class UnitConversion : public ::testing::TestWithParam<ConversionCase> {};

// The pan conversions must give the same results as the relative ones, so both pairs are checked
// against the same two numbers.
TEST_P(UnitConversion, ConvertsWithTheTileWidthOfAtLeastTwo)
{
    const ConversionCase c = GetParam();
    EXPECT_DOUBLE_EQ(TFORM_MAIN::RelativeToPixels(c.width, c.value), c.toPixels);
    EXPECT_DOUBLE_EQ(TFORM_MAIN::PanToPixels(c.width, c.value), c.toPixels);
    EXPECT_DOUBLE_EQ(TFORM_MAIN::PixelsToRelative(c.width, c.value), c.toRelative);
    EXPECT_DOUBLE_EQ(TFORM_MAIN::PixelsToPan(c.width, c.value), c.toRelative);
}

// Widths 1, 0 and -7 count as 2: 50000 units are then 1 pixel, and no conversion divides by zero.
// Width 3 is the first one used as it stands.
INSTANTIATE_TEST_SUITE_P(Coordinates, UnitConversion,
                         ::testing::Values(ConversionCase{400, 25000, 100, 6250000},
                                           ConversionCase{400, 100, 0.4, 25000},
                                           ConversionCase{1, 50000, 1, 2500000000.0},
                                           ConversionCase{0, 50000, 1, 2500000000.0},
                                           ConversionCase{-7, 100000, 2, 5000000000.0},
                                           ConversionCase{3, 100000, 3, 3333333333.3333335}),
                         coordstest::CaseIndexName());

// ---- fitting ----------------------------------------------------------------------

TEST_F(ViewerOverStore, Fits512SquareInto256By128Tile)
{
    // The tile is passed height first. The height limits the fit: 128 / 512 = 25 %, which leaves
    // (256 - 128) / 2 = 64 pixels free on each side.
    loadSeries(1);
    viewer->FitImageToTile(Slot, 1, 128, 256);
    EXPECT_EQ(world.scratch.PaintRect, (RECT{64, 0, 192, 128}));
    EXPECT_DOUBLE_EQ(change(1).FitPercent, 25.0);
}

TEST_F(ViewerOverStore, FitLeavesEverythingAloneForImagesNotLoadedOrWithoutSize)
{
    loadSeries(2);
    store.GetDataStruct(Slot, 2)->DisplayWidth = 0;
    // Marker values that no fit would give, so any write to the rectangle shows. The same holds
    // for the 77 % below.
    world.scratch.PaintRect = RECT{1, 2, 3, 4};
    change(2).FitPercent = 77.0;
    // Three ways to have nothing to fit: image 3 of a series of two, a slot with no series, and a
    // loaded image whose width is 0.
    viewer->FitImageToTile(Slot, 3, 128, 256);
    viewer->FitImageToTile(Slot + 2, 1, 128, 256);
    viewer->FitImageToTile(Slot, 2, 128, 256);
    EXPECT_EQ(world.scratch.PaintRect, (RECT{1, 2, 3, 4}));
    EXPECT_DOUBLE_EQ(change(2).FitPercent, 77.0);
}

TEST_F(ViewerOverStore, SharedSeriesFitsAnUnbuiltImageAsImageOneShowsTurned)
{
    loadSeries(2, 512, 256);
    // Only image 1 is turned. Image 2 keeps its 512 x 256 record, and sharing alone makes the fit
    // treat it as 256 x 512.
    PermuteOrientation(change(1).Orientation, OrientationOperation::TurnPlus90);
    store.GetSerieBilder(Slot)->ShareChanges = true;
    viewer->FitImageToTile(Slot, 2, 300, 400);
    // As 256 x 512 the height limits the fit: 300 / 512 gives a width of 150, centred in 400 from
    // 125 to 275.
    EXPECT_EQ(world.scratch.PaintRect, (RECT{125, 0, 275, 300}));

    // Once its bitmap exists the image's own (exchanged) size counts.
    BITMAPHANDLE* bitmap = store.GetLeadBitmap(Slot, 2, 0);
    // An allocated frame-0 bitmap is what marks the image as built; from then on the fit takes the
    // recorded size without exchanging it.
    ASSERT_EQ(L_InitBitmap(bitmap, sizeof(BITMAPHANDLE), 512, 256, 8), LEAD_SUCCESS);
    ASSERT_EQ(L_AllocateBitmap(bitmap, 1), LEAD_SUCCESS);
    viewer->FitImageToTile(Slot, 2, 300, 400);
    // As 512 x 256 the width limits the fit: 400 / 512 = 78.125 %, a height of 200, centred in 300
    // from 50 to 250.
    EXPECT_EQ(world.scratch.PaintRect, (RECT{0, 50, 400, 250}));
    EXPECT_DOUBLE_EQ(change(2).FitPercent, 78.125);
}

// An image that already shows image 1's state (its size exchanged with it)
// but has no frame-0 bitmap, as after a failed frame, is not exchanged again.
TEST_F(ViewerOverStore, SharedSeriesImageAlreadyTurnedKeepsItsSize)
{
    loadSeries(2, 512, 256);
    PermuteOrientation(change(1).Orientation, OrientationOperation::TurnPlus90);
    PermuteOrientation(change(2).Orientation, OrientationOperation::TurnPlus90);
    // The record is exchanged by hand to match the turned orientation values, the state a turn
    // leaves behind. A second exchange would give 512 x 256 again and the rectangle {0, 50, 400,
    // 250}.
    store.GetDataStruct(Slot, 2)->DisplayWidth = 256;
    store.GetDataStruct(Slot, 2)->DisplayHeight = 512;
    store.GetSerieBilder(Slot)->ShareChanges = true;
    viewer->FitImageToTile(Slot, 2, 300, 400);
    EXPECT_EQ(world.scratch.PaintRect, (RECT{125, 0, 275, 300}));
}

TEST_F(ViewerOverStore, FitAllImagesUsesTileOne)
{
    loadSeries(3, 100, 50);
    tileSize(300, 300);
    // Each image gets its own percentage, while the scratch holds a single rectangle: 100 x 50 at
    // 300 % is 300 x 150, centred from 75 to 225.
    viewer->FitAllImagesToTile();
    for (int32_t i = 1; i <= 3; ++i)
        EXPECT_DOUBLE_EQ(change(i).FitPercent, 300.0) << i;
    EXPECT_EQ(world.scratch.PaintRect, (RECT{0, 75, 300, 225}));
}

// ---- mapping -------------------------------------------------------------------------

TEST(ViewerMapping, CentreOfAnUnturnedImageAtItsOwnSize)
{
    int32_t x = 256;
    int32_t y = 256;
    // Image positions are in hundredths of a pixel and the way in adds 1, so 256 becomes 25601.
    // The sizes follow the pan as image height, image width, tile height, tile width.
    TFORM_MAIN::ScreenToImage(x, y, Turns{}, 1.0f, 0, 0, 512, 512, 512, 512);
    EXPECT_EQ(x, 25601);
    EXPECT_EQ(y, 25601);
}

TEST(ViewerMapping, SlotOneKindTwoMapsToVAndWidthMinusUAndBack)
{
    // The image is 200 wide and 300 high and fills its tile. The point (50, 80) becomes x = 80 *
    // 100 + 1 and y = (200 - 50) * 100 + 1.
    const Turns turns = oneSlot(1, true);
    int32_t x = 50;
    int32_t y = 80;
    TFORM_MAIN::ScreenToImage(x, y, turns, 1.0f, 0, 0, 300, 200, 300, 200);
    EXPECT_EQ(x, 8001);
    EXPECT_EQ(y, 15001);
    x = 8000;
    y = 15000;
    TFORM_MAIN::ImageToScreen(x, y, turns, 1.0f, 0, 0, 300, 200, 300, 200);
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, 80);
}

TEST(ViewerMapping, ZoomThatIsNotPositiveCountsAsOne)
{
    int32_t x = 10;
    int32_t y = 20;
    // A zoom of 0 would otherwise be a divisor of 0; counted as 1 it leaves 10 and 20 as they are,
    // in hundredths plus 1.
    TFORM_MAIN::ScreenToImage(x, y, Turns{}, 0.0f, 0, 0, 100, 100, 100, 100);
    EXPECT_EQ(x, 1001);
    EXPECT_EQ(y, 2001);
}

// With two active slots the way back undoes them in reverse order, so the
// round trip still holds (a transpose and a mirror do not commute).
TEST(ViewerMapping, TwoActiveSlotsStillRoundTrip)
{
    Turns turns;
    turns.Slot[0].Active = 1;
    turns.Slot[1].Active = 1;
    // The steps of 17 and 13 sample points all over the tile. One pixel of difference is allowed
    // because both directions end in whole numbers.
    for (int32_t y = 10; y < 190; y += 17) {
        for (int32_t x = 10; x < 290; x += 13) {
            int32_t u = x;
            int32_t v = y;
            TFORM_MAIN::ScreenToImage(u, v, turns, 1.0f, 0, 0, 200, 300, 200, 300);
            TFORM_MAIN::ImageToScreen(u, v, turns, 1.0f, 0, 0, 200, 300, 200, 300);
            EXPECT_LE(std::abs(u - x), 1) << x << "," << y;
            EXPECT_LE(std::abs(v - y), 1) << x << "," << y;
        }
    }
}

class EveryState : public ::testing::TestWithParam<StateCase> {};

TEST_P(EveryState, ScreenToImageToScreenComesBackWithinOnePixel)
{
    // Each state is a slot together with a kind, and just that one slot is active here.
    const Turns turns = oneSlot(GetParam().slot, GetParam().kind2);
    // A 300 x 200 image at 130 % in a 400 x 300 tile, panned.
    for (int32_t y = 30; y < 280; y += 7) {
        for (int32_t x = 5; x < 380; x += 7) {
            int32_t u = x;
            int32_t v = y;
            // At 130 % one tile pixel is about 77 hundredths of an image pixel, so rounding takes
            // part in the result, unlike at a zoom of 1.
            TFORM_MAIN::ScreenToImage(u, v, turns, 1.3f, -5, 7, 200, 300, 300, 400);
            TFORM_MAIN::ImageToScreen(u, v, turns, 1.3f, -5, 7, 200, 300, 300, 400);
            // ASSERT ends the test at the first bad point; nearly two thousand points are tried
            // for each state.
            ASSERT_LE(std::abs(u - x), 1) << x << "," << y;
            ASSERT_LE(std::abs(v - y), 1) << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Coordinates, EveryState, ::testing::ValuesIn(AllStates), stateName);

// A marker drawn into a non-square image in file orientation, turned and
// mirrored with the bitmap operations of the state, painted into a tile at the
// fitted rectangle: the tile point at the marker's centre maps back to the
// marker's file position.
class MarkerInEveryState : public ViewerOverStore, public ::testing::WithParamInterface<StateCase> {};

namespace {

// The sides differ and the marker lies off both middles, so each of the eight states shows it at a
// different place. Mirrored, column 5 becomes 40 - 1 - 5 = 34 and row 3 becomes 24 - 1 - 3 = 20.
constexpr int32_t FileWidth = 40;
constexpr int32_t FileHeight = 24;
constexpr int32_t MarkerX = 5;
constexpr int32_t MarkerY = 3;
constexpr uint8_t MarkerValue = 200;
constexpr COLORREF TurnFill = 0x010000FE;

} // namespace

TEST_P(MarkerInEveryState, DisplayedMarkerMapsBackToItsFilePosition)
{
    const StateCase state = GetParam();
    loadSeries(1, FileWidth, FileHeight);

    // The state's orientation values: exactly one slot active, the one asked.
    const auto states = coordstest::reachableStates();
    // The map is keyed by slot and kind. With all eight states reached, the lookup below finds its
    // entry.
    ASSERT_EQ(states.size(), 8u);
    const std::vector<int16_t>& values = states.at({state.slot, state.kind2});
    std::copy(values.begin(), values.end(), std::begin(change(1).Orientation));
    int activeSlots = 0;
    for (const TFORM_MAIN::TurnSlot& s : TFORM_MAIN::TurnSlotsOf(change(1).Orientation).Slot)
        activeSlots += s.Active == 1 ? 1 : 0;
    // With more than one active slot the mapping would combine several steps, and the result would
    // no longer speak for the asked state alone.
    ASSERT_EQ(activeSlots, 1);

    // The file picture with its marker, turned and mirrored by the slot's
    // operations; after every turn the data record's size exchanges.
    BITMAPHANDLE bitmap;
    // A fatal failure inside a helper returns from the helper alone. The macro stops this test as
    // well, before it uses an unfinished bitmap.
    ASSERT_NO_FATAL_FAILURE(coordstest::markerInState(state, FileWidth, FileHeight, MarkerX, MarkerY, MarkerValue,
                                                      TurnFill, bitmap));
    // The size as displayed: 40 x 24, or 24 x 40 after a quarter turn.
    const int32_t width = bitmap.Width;
    const int32_t height = bitmap.Height;

    // The fit reads the size from the data record, not from the bitmap, so the record must agree
    // with the turned picture.
    store.GetDataStruct(Slot, 1)->DisplayWidth = width;
    store.GetDataStruct(Slot, 1)->DisplayHeight = height;
    *store.GetLeadBitmap(Slot, 1, 0) = bitmap;

    // Fit and paint into a 200 x 160 tile.
    constexpr int32_t TileWidth = 200;
    constexpr int32_t TileHeight = 160;
    // Unturned, the fit is 500 % and the rectangle 200 x 120, starting at row 20. After a quarter
    // turn it is 400 % and 96 x 160, starting at column 52.
    viewer->FitImageToTile(Slot, 1, TileHeight, TileWidth);
    QImage tile = canvas(TileWidth, TileHeight, QColor(0, 0, 255));
    {
        // The context's own block ends the painting before the tile's pixels are searched.
        DeviceContext dc(&tile);
        ASSERT_EQ(L_PaintDC(&dc, store.GetLeadBitmap(Slot, 1, 0), nullptr, nullptr,
                            &world.scratch.PaintRect, nullptr, SRCCOPY),
                  LEAD_SUCCESS);
    }

    // The marker's block on the tile (grey; the background is black, the
    // tile blue).
    const auto [minX, minY, maxX, maxY] = coordstest::markerBlock(tile);
    // The limits are inclusive, and a negative maxX means that no marker pixel was found.
    ASSERT_GE(maxX, 0) << "marker not painted";
    ASSERT_GE(maxX - minX, 2);

    const TFORM_MAIN::TurnSlots turns = viewer->ImageTurnSlots(Slot, 1);
    // The mapping takes a factor where the record holds a percentage: 500 % becomes 5.0.
    const float zoom = static_cast<float>(change(1).FitPercent / 100.0);
    // The middle of an inclusive range. Unturned, image column 5 covers tile columns 25..29, so x
    // = (25 + 29 + 1) / 2 = 27.
    int32_t x = (minX + maxX + 1) / 2;
    int32_t y = (minY + maxY + 1) / 2;
    TFORM_MAIN::ScreenToImage(x, y, turns, zoom, 0, 0, height, width, TileHeight, TileWidth);
    // Whole-number division drops the hundredths and the added 1: tile column 27 at 500 % lies at
    // 5.4 image pixels, which gives 5.
    EXPECT_EQ(x / 100, MarkerX);
    EXPECT_EQ(y / 100, MarkerY);

    // And the marker's file position (its pixel centre) lands on the block.
    x = MarkerX * 100 + 50;
    y = MarkerY * 100 + 50;
    // The way back, unturned: 550 hundredths are 5.5 image pixels, and at 500 % that is 27.5,
    // inside columns 25..29.
    TFORM_MAIN::ImageToScreen(x, y, turns, zoom, 0, 0, height, width, TileHeight, TileWidth);
    EXPECT_GE(x, minX);
    EXPECT_LE(x, maxX);
    EXPECT_GE(y, minY);
    EXPECT_LE(y, maxY);
}

TEST_F(ViewerOverStore, SlotsComeFromImageOneWhenTheSeriesShares)
{
    loadSeries(2);
    PermuteOrientation(change(1).Orientation, OrientationOperation::Flip);
    // Without sharing, image 2 answers for itself. It was never turned, and the file orientation
    // is slot 0 with kind 2.
    TFORM_MAIN::TurnSlots own = viewer->ImageTurnSlots(Slot, 2);
    EXPECT_EQ(own.Slot[0].Active, 1);
    EXPECT_EQ(own.Slot[0].Kind, 2);
    store.GetSerieBilder(Slot)->ShareChanges = true;
    // With sharing, the same call for image 2 reports the flip of image 1, which is slot 1 with
    // kind 0.
    const TFORM_MAIN::TurnSlots shared = viewer->ImageTurnSlots(Slot, 2);
    EXPECT_EQ(shared.Slot[0].Active, 0);
    EXPECT_EQ(shared.Slot[1].Active, 1);
    EXPECT_EQ(shared.Slot[1].Kind, 0);
    EXPECT_EQ(viewer->ImageTurnSlots(Slot, 9).Slot[0].Active, 0);
}

INSTANTIATE_TEST_SUITE_P(Coordinates, MarkerInEveryState, ::testing::ValuesIn(AllStates), stateName);

// ---- pan clamping ----------------------------------------------------------------------

struct ClampCase {
    // Pans are in relative units and count against the picture's movement: a negative panX moves
    // the image to the right, a negative panY moves it down.
    const char* name;
    int32_t panX;
    int32_t panY;
    bool corrected;
    int32_t expectedX;
    int32_t expectedY;
};

class PanClamp : public ::testing::TestWithParam<ClampCase> {};

// A 500 x 400 image at 100 % in a 500 x 400 tile: 200 units per pixel, a
// margin of 100 pixels.
TEST_P(PanClamp, KeepsTheImagePartlyInsideTheTile)
{
    const ClampCase c = GetParam();
    int32_t x = c.panX;
    int32_t y = c.panY;
    // Starts as the opposite of what is expected, so the case passes only if ClampPan writes the
    // flag both when it corrects and when it does not.
    bool corrected = !c.corrected;
    TFORM_MAIN::ClampPan(x, y, corrected, 0.0, 100.0, 400, 500, 400, 500);
    EXPECT_EQ(corrected, c.corrected);
    EXPECT_EQ(x, c.expectedX);
    EXPECT_EQ(y, c.expectedY);
}

// The margin is a fifth of the tile's width in both directions. Upwards the image may move 400 -
// 100 = 300 pixels, or 60000 units; a fifth of the height would give 64000.
INSTANTIATE_TEST_SUITE_P(
    Coordinates, PanClamp,
    ::testing::Values(
        // Pushed out to the right: the left edge comes to 500 - 500 / 5.
        ClampCase{"OutRight", -120000, 0, true, -80000, 0},
        // Out to the left: the right edge comes to the margin.
        ClampCase{"OutLeft", 120000, 0, true, 80000, 0},
        ClampCase{"OutTop", 0, 100000, true, 0, 60000},
        ClampCase{"OutBottom", 0, -100000, true, 0, -60000},
        ClampCase{"Inside", 1000, -1000, false, 1000, -1000},
        ClampCase{"OutRightAndBottom", -120000, -100000, true, -80000, -60000}),
    [](const ::testing::TestParamInfo<ClampCase>& info) { return std::string(info.param.name); });

TEST(ViewerPanClamp, ZoomOffsetCountsInPixelsOfTheTileWidth)
{
    // Zoom offset 20000 units = 100 pixels of a 500 wide tile: 200 %, the
    // image 1000 pixels wide; pushed right it comes back to left = 400.
    int32_t x = -200000;
    // Panned 1000 pixels to the right, the image's left edge stands at -250 + 1000 = 750, beyond
    // the limit of 400.
    int32_t y = 0;
    bool corrected = false;
    TFORM_MAIN::ClampPan(x, y, corrected, 20000.0, 100.0, 400, 500, 400, 500);
    EXPECT_TRUE(corrected);
    // cx = (500 - 1000) / 2 = -250; pan = -(400 + 250) pixels.
    EXPECT_EQ(x, -130000);
}

// ---- zoom steps ----------------------------------------------------------------------------

struct ZoomCase {
    // All four values are total percentages. The record stores something else: the fit, and the
    // distance from it in relative units.
    double fit;
    int32_t start;
    int32_t afterIn;
    int32_t afterOut;
};

class ZoomSteps : public ViewerOverStore, public ::testing::WithParamInterface<ZoomCase> {};

TEST_P(ZoomSteps, StepInAndOutWithinTheBounds)
{
    const ZoomCase c = GetParam();
    loadSeries(1);
    tileSize(400, 300);   // 250 units per pixel: every value is exact
    change(1).FitPercent = c.fit;
    change(1).ZoomOffset = (c.start - c.fit) * 250.0;
    // The step methods return the new offset from the fit, not the amount added. From 150 % with a
    // fit of 100 % the result is 60 * 250 = 15000, which is 160 %.
    const int32_t in = viewer->ZoomInStep(Slot, 1);
    // Starts again from c.start: the call above has only worked out a value and left the stored
    // offset alone.
    const int32_t out = viewer->ZoomOutStep(Slot, 1);
    EXPECT_DOUBLE_EQ(c.fit + in / 250.0, c.afterIn);
    EXPECT_DOUBLE_EQ(c.fit + out / 250.0, c.afterOut);
}

// The step grows with the zoom, and at a range's limit the two directions differ: 100 goes up by 5
// but down by 3. Totals stay within 2 and 5000, so 3 goes down to 2 and 4990 up to 5000. The case
// with a fit of 25 shows that the bounds apply to the total and not to the offset.
INSTANTIATE_TEST_SUITE_P(Coordinates, ZoomSteps,
                         ::testing::Values(ZoomCase{100, 100, 105, 97}, ZoomCase{100, 4990, 5000, 4890},
                                           ZoomCase{100, 5000, 5000, 4900}, ZoomCase{25, 4950, 5000, 4850},
                                           ZoomCase{100, 3, 5, 2}, ZoomCase{100, 2, 4, 2},
                                           ZoomCase{100, 49, 51, 47}, ZoomCase{100, 50, 53, 48},
                                           ZoomCase{100, 51, 54, 48}, ZoomCase{100, 101, 106, 96},
                                           ZoomCase{100, 150, 160, 145}, ZoomCase{100, 200, 220, 190},
                                           ZoomCase{100, 300, 330, 280}, ZoomCase{100, 400, 440, 370},
                                           ZoomCase{100, 500, 550, 460}, ZoomCase{100, 700, 800, 650},
                                           ZoomCase{100, 701, 801, 601}),
                         coordstest::CaseIndexName());

TEST_F(ViewerOverStore, ZoomStepOfAnImageNotLoadedIsZero)
{
    // No series is loaded, so there is neither a fit nor an offset to start from.
    tileSize(400, 300);
    EXPECT_EQ(viewer->ZoomInStep(Slot, 1), 0);
    EXPECT_EQ(viewer->ZoomOutStep(Slot, 1), 0);
}

// ---- turned bitmap size and bit depth -------------------------------------------------------------

struct TurnedSizeCase {
    const char* name;
    OrientationState state;
    int32_t bitDepth;
    int32_t flags;
    int32_t width;
    int32_t height;
};

class TurnedBitmapSize : public ViewerOverStore, public ::testing::WithParamInterface<TurnedSizeCase> {};

TEST_P(TurnedBitmapSize, FollowsTheActiveSlot)
{
    const TurnedSizeCase c = GetParam();
    loadSeries(1, 40, 24);
    const auto states = coordstest::reachableStates();
    // Looks for the orientation values by the state they stand for, since the map's own key is
    // slot and kind. The values are copied because OrientationStateOf is given a plain array of
    // nine.
    for (const auto& [key, values] : states) {
        int16_t raw[9];
        std::copy(values.begin(), values.end(), raw);
        if (OrientationStateOf(raw) == c.state)
            std::copy(values.begin(), values.end(), std::begin(change(1).Orientation));
    }
    // Stops here if no reachable values matched; otherwise the size would be checked for the wrong
    // state.
    ASSERT_EQ(OrientationStateOf(change(1).Orientation), c.state);
    store.GetControlStruct(Slot, 1)->BitDepth = c.bitDepth;
    store.GetControlStruct(Slot, 1)->ConvertOptions = c.flags;
    BITMAPHANDLE* bitmap = store.GetLeadBitmap(Slot, 1, 0);
    // The bitmap starts in the file's size for every case, so an exchanged size can only come from
    // the call under test.
    ASSERT_EQ(L_InitBitmap(bitmap, sizeof(BITMAPHANDLE), 40, 24, 8), LEAD_SUCCESS);
    ASSERT_EQ(L_AllocateBitmap(bitmap, 1), LEAD_SUCCESS);

    viewer->UpdateTurnedBitmapSize(Slot, 1);
    EXPECT_EQ(bitmap->Width, c.width);
    EXPECT_EQ(bitmap->Height, c.height);
    // At 8 bits a line takes one byte per pixel, so the line length must follow the new width. The
    // buffer keeps its 40 * 24 = 960 bytes either way.
    EXPECT_EQ(bitmap->BytesPerLine, c.width);
    EXPECT_EQ(bitmap->Data.size(), size_t(40 * 24));
}

// Only the four states with a quarter turn exchange the sides. The last two cases are quarter
// turns that keep 40 x 24, one because of the bit depth of 24 and one because of the convert
// option 4.
INSTANTIATE_TEST_SUITE_P(
    Coordinates, TurnedBitmapSize,
    ::testing::Values(TurnedSizeCase{"FileOrientation", OrientationState::FileOrientation, 12, 0, 40, 24},
                      TurnedSizeCase{"Turn9000", OrientationState::Turn9000, 12, 0, 24, 40},
                      TurnedSizeCase{"Turn27000", OrientationState::Turn27000, 12, 0, 24, 40},
                      TurnedSizeCase{"FlipTurn27000", OrientationState::FlipTurn27000, 12, 0, 24, 40},
                      TurnedSizeCase{"FlipTurn9000", OrientationState::FlipTurn9000, 12, 0, 24, 40},
                      TurnedSizeCase{"Flip", OrientationState::Flip, 12, 0, 40, 24},
                      TurnedSizeCase{"Reverse", OrientationState::Reverse, 12, 0, 40, 24},
                      TurnedSizeCase{"HalfTurn", OrientationState::FlipReverse, 12, 0, 40, 24},
                      TurnedSizeCase{"TwentyFourBit", OrientationState::Turn9000, 24, 0, 40, 24},
                      TurnedSizeCase{"TurnsNotReplayed", OrientationState::Turn9000, 12, 4, 40, 24}),
    [](const ::testing::TestParamInfo<TurnedSizeCase>& info) { return std::string(info.param.name); });

TEST_F(ViewerOverStore, LowBitDepthBelowElevenBitsOrByTheControlFlag)
{
    loadSeries(1);
    tagCtrl* control = store.GetControlStruct(Slot, 1);
    control->BitDepth = 8;
    EXPECT_TRUE(viewer->IsLowBitDepth(Slot, 1));
    control->BitDepth = 10;
    EXPECT_TRUE(viewer->IsLowBitDepth(Slot, 1));
    control->BitDepth = 11;
    EXPECT_FALSE(viewer->IsLowBitDepth(Slot, 1));
    // The depth is still 11 here, so the option alone makes the answer true.
    control->ConvertOptions = 1;
    EXPECT_TRUE(viewer->IsLowBitDepth(Slot, 1));
    // An image that is not loaded counts as not low.
    EXPECT_FALSE(viewer->IsLowBitDepth(Slot, 7));
}
