// The rulers drawn straight into pictures: lengths, ticks, labels, the side,
// the fonts, the shadow copies and the length per tile pixel.

#include "PaintTestSupport.h"
#include "RulerTestSupport.h"

#include "ControllerGlobals.h"
#include "SettingsGlobals.h"
#include "StoredOrientation.h"
#include "StoredOrientationImages.h"
#include "TNEWDATAFORM.h"

#include <memory>
#include <string>

namespace {

using painttest::PaintFixture;
using rulertest::expectedLabel;
using rulertest::groupStarts;
using rulertest::sameBelow;
using viewertest::ScopedGlobal;

// The ruler is drawn in White and its shadow in Black. On the default black canvas the shadow
// vanishes into the background, so a search for White finds only the strokes themselves.
const QColor White(255, 255, 255);
const QColor Black(0, 0, 0);

// Whether the column shows the label colour in rows fromRow to toRow.
bool litBetween(const QImage& picture, int32_t column, int32_t fromRow, int32_t toRow)
{
    // Rows outside the picture are cut off, so callers may pass a range such as y - 2 without
    // checking it. The column is not clamped and must lie inside the picture.
    for (int32_t y = std::max(0, fromRow); y <= std::min(picture.height() - 1, toRow); ++y)
        if (picture.pixelColor(column, y) == White)
            return true;
    return false;
}

// The fixture gives the viewer one 64 x 64 image with a known font, 1 mm pixels and fixed
// settings, and the tests draw rulers for it onto blank canvases. They then read the strokes back
// column by column, and compare labels with a picture that expectedLabel draws on a canvas of the
// same size.
class RulerPictures : public PaintFixture
{
protected:
    RulerPictures()
    {
        makeImages(1, 64, 64);
        // Each layout is moved into the image's record, which owns it from then on; the local
        // pointers are empty afterwards. Screen and print get the same font and size, so a
        // difference between the two outputs does not come from the layouts.
        auto layout = std::make_unique<OverlayLayout>();
        StoreLayoutText(layout->FontName, "Arial");
        layout->FontSize = 9;
        change(1).ScreenOverlay = std::move(layout);
        auto print = std::make_unique<OverlayLayout>();
        StoreLayoutText(print->FontName, "Arial");
        print->FontSize = 9;
        change(1).PrintOverlay = std::move(print);
        // 1 mm square pixels: at scale 2, 0.5 mm per tile pixel.
        change(1).RowSpacing = 1.0f;
        change(1).ColumnSpacing = 1.0f;
        // The members below are initialised before this body runs, so these two assignments change
        // entries of the colour set that `colours` has already put in place. Entry 0 is the colour
        // of the ruler and its label, entry 8 that of the shadow.
        ActiveColorSet[0] = RGB(255, 255, 255);
        ActiveColorSet[8] = RGB(0, 0, 0);
    }

    // The result is a fresh canvas with nothing but the fixed-length ruler on it. A test passes
    // another fill when it has to see the black shadow.
    QImage simple(int32_t w, int32_t h, float scale = 2.0f, QColor fill = Black)
    {
        QImage picture = canvas(w, h, fill);
        DeviceContext dc(&picture);
        viewer->DrawSimpleRuler(&dc, Slot, scale, 1);
        return picture;
    }

    ScopedGlobal<ColorSet> colours{ActiveColorSet, ScreenColorSet};
    ScopedGlobal<int32_t> backMode{TFORM_MAIN::ActiveTextBackMode, 1};
    ScopedGlobal<int32_t> dpi{ScreenPixelsPerInchY, 96};
    // These three limits decide when a unit ruler moves on from 1 to 10, from 10 to 100 and from
    // 100 to 1000 mm. With 20 everywhere, 15 units of 10 mm stay as they are, while 20 units of 10
    // mm become two of 100.
    ScopedGlobal<int32_t> mm{ScaleSwitchOverMM, 20};
    ScopedGlobal<int32_t> cm{ScaleSwitchOver10MM, 20};
    ScopedGlobal<int32_t> dm{ScaleSwitchOver10CM, 20};
    ScopedGlobal<double> tolerance{AsymPixelSpacing, 0.01};
    ScopedGlobal<int32_t> printLine{PrintLineWidth, 2};
    // A ruler is measured only while a controller form is there.
    std::unique_ptr<TNEWDATAFORM> form = std::make_unique<TNEWDATAFORM>();
};

// The length is trunc(0.4 x height), plus that number's remainder on division by 9. Height 500
// gives 200 + 2 = 202; height 450 gives 180 + 0 = 180, the case without a remainder.
struct SimpleCase {
    int32_t height;
    int32_t length;
};

class SimpleRulerLength : public RulerPictures, public ::testing::WithParamInterface<SimpleCase> {};

TEST_P(SimpleRulerLength, TicksAtTheEndsQuartersAndMiddleAndItsLabel)
{
    const int32_t w = 300;
    const int32_t h = GetParam().height;
    const int32_t length = GetParam().length;
    const QImage picture = simple(w, h);
    const int32_t x = w - 18;
    // The ruler is centred on the tile and then raised by 5 pixels. For height 500 it starts at
    // 250 - 101 - 5 = 144.
    const int32_t y = h / 2 - length / 2 - 5;

    // Full ticks (12 long) reach x - 10, the two-thirds tick (from x - 8)
    // x - 8, the half ticks (6 long, with their round caps) only x - 7.
    const std::vector<int32_t> full = groupStarts(picture, x - 10, White);
    // The size is asserted, not just expected, because the next lines index into the result. The
    // same holds for the other tick lists.
    ASSERT_EQ(full.size(), 2u);
    EXPECT_EQ(full[1] - full[0], length);
    EXPECT_GE(full[0], y - 1);
    EXPECT_LE(full[0], y);
    // The ticks' round caps may start one row above y, so the distances below are taken from the
    // top actually found and not from the computed one.
    const int32_t top = full[0];
    const std::vector<int32_t> twoThirds = groupStarts(picture, x - 8, White);
    ASSERT_EQ(twoThirds.size(), 3u);
    // The middle tick is longer than the quarter ticks, so this column meets it and the two ends
    // but not the quarters. For 202 it lies 101 rows down.
    EXPECT_EQ(twoThirds[1] - top, length / 2);
    const std::vector<int32_t> halves = groupStarts(picture, x - 5, White);
    ASSERT_EQ(halves.size(), 5u);
    // Entries 1 and 3 are the quarter ticks, and entry 2 is the middle one again. The divisions
    // truncate: 202 gives 50 and 151, 180 gives 45 and 135.
    EXPECT_EQ(halves[1] - top, length / 4);
    EXPECT_EQ(halves[3] - top, 3 * length / 4);
    // Nothing points right.
    EXPECT_FALSE(litBetween(picture, x + 4, y - 2, y + length + 2));

    // Label: trunc(0.5 x L) followed by " mm ", right-aligned under the ruler.
    const TQVString label = std::to_string(length / 2) + " mm ";
    // The expected picture holds only the label, so the comparison starts one row below the
    // label's top and leaves out the ticks above it. For height 500 the label's top is 144 + 202 +
    // 3 = 349, and rows from 350 on must agree.
    const QImage expected =
        expectedLabel(*viewer, Slot, 1, false, picture.size(), Black, false, y + length + 3, label, RGB(255, 255, 255),
                      false);
    EXPECT_TRUE(sameBelow(picture, expected, y + length + 4)) << label;
}

INSTANTIATE_TEST_SUITE_P(Rulers, SimpleRulerLength, ::testing::Values(SimpleCase{500, 202}, SimpleCase{450, 180}));

TEST_F(RulerPictures, UnitRulerChoosesItsUnitFromTheBudget)
{
    // 400 pixels at 0.5 mm are 200 mm. That makes 20 units of 10 mm, which reaches the limit of
    // 20, so the unit becomes 100 mm: two units of 200 pixels each.
    const TFORM_MAIN::UnitRuler wide = TFORM_MAIN::UnitRulerFor(400, 0.5f);
    EXPECT_EQ(wide.Unit, 100);
    EXPECT_EQ(wide.Count, 2);
    EXPECT_EQ(wide.Length, 400);
    EXPECT_EQ(wide.Label, "20 cm ");
    EXPECT_FLOAT_EQ(wide.PixelsPerUnit, 200.0f);

    // 9 pixels are 4.5 mm, and only whole units count. Four units of 2 pixels take 8, and the
    // ninth pixel of the budget stays unused.
    const TFORM_MAIN::UnitRuler narrow = TFORM_MAIN::UnitRulerFor(9, 0.5f);
    EXPECT_EQ(narrow.Unit, 1);
    EXPECT_EQ(narrow.Count, 4);
    EXPECT_EQ(narrow.Length, 8);
    EXPECT_EQ(narrow.Label, "4 mm ");

    // 150 mm are 15 units of 10 mm, still under the limit, so the unit stays at 10 and the label
    // in millimetres.
    const TFORM_MAIN::UnitRuler tens = TFORM_MAIN::UnitRulerFor(300, 0.5f);
    EXPECT_EQ(tens.Unit, 10);
    EXPECT_EQ(tens.Count, 15);
    EXPECT_EQ(tens.Label, "150 mm ");

    // With this limit at 2, the 4000 mm of the next call, 40 units of 10 cm, go over to four units
    // of 1000 mm. The label still counts in centimetres.
    ScopedGlobal<int32_t> metre{ScaleSwitchOver10CM, 2};
    const TFORM_MAIN::UnitRuler metres = TFORM_MAIN::UnitRulerFor(8000, 0.5f);
    EXPECT_EQ(metres.Unit, 1000);
    EXPECT_EQ(metres.Count, 4);
    EXPECT_EQ(metres.Label, "400 cm ");

    // One pixel is half a millimetre, less than the smallest unit. A count of 0 is how the
    // function says that there is no ruler.
    EXPECT_EQ(TFORM_MAIN::UnitRulerFor(1, 0.5f).Count, 0);
    // No budget at all, and no length per pixel, give no ruler either.
    EXPECT_EQ(TFORM_MAIN::UnitRulerFor(-40, 0.5f).Count, 0);
    EXPECT_EQ(TFORM_MAIN::UnitRulerFor(400, 0.0f).Count, 0);
    EXPECT_EQ(TFORM_MAIN::UnitRulerFor(400, -0.5f).Count, 0);
}

TEST_F(RulerPictures, CompactUnitRulerOf400PixelsShowsTwoUnitsOf10cm)
{
    // Budget trunc(0.4 x 1000) = 400 at 0.5 mm per pixel.
    QImage picture = canvas(300, 1000, Black);
    {
        DeviceContext dc(&picture);
        viewer->DrawCompactScaleRuler(&dc, Slot, 2.0f, 1);
    }
    const int32_t x = 300 - 20;
    // Unlike the fixed-length ruler, this one gets no remainder added: its length is a whole
    // number of units, here 2 x 200 = 400, which puts the top at 500 - 200 - 5 = 295.
    const int32_t y = 1000 / 2 - 400 / 2 - 5;
    const std::vector<int32_t> full = groupStarts(picture, x - 10, White);
    ASSERT_EQ(full.size(), 2u);
    EXPECT_EQ(full[1] - full[0], 400);
    EXPECT_GE(full[0], y - 1);
    EXPECT_LE(full[0], y);
    // One unit tick of half length (and a pen of 1) between them, 200 pixels
    // down.
    const std::vector<int32_t> units = groupStarts(picture, x - 5, White);
    ASSERT_EQ(units.size(), 3u);
    EXPECT_EQ(units[1], y + 200);
    const QImage expected = expectedLabel(*viewer, Slot, 1, true, picture.size(), Black, false, y + 403, "20 cm ",
                                          RGB(255, 255, 255), false);
    EXPECT_TRUE(sameBelow(picture, expected, y + 404));
}

TEST_F(RulerPictures, UnitRulersWithoutAMillimetreDrawNothing)
{
    // Compact: trunc(0.4 x 4) = 1 pixel is less than a millimetre at 0.5 mm
    // per pixel. Full: a tile lower than twenty text lines has no budget.
    for (int32_t h : {4, 100}) {
        QImage picture = canvas(300, h, Black);
        {
            DeviceContext dc(&picture);
            if (h == 4)
                viewer->DrawCompactScaleRuler(&dc, Slot, 2.0f, 1);
            else
                viewer->DrawScaleRuler(&dc, Slot, 2.0f, 1);
        }
        EXPECT_TRUE(picture == canvas(300, h, Black)) << h;
    }
    // A scale of 0 gives no length per pixel.
    QImage picture = canvas(300, 600, Black);
    {
        // A length per tile pixel is the spacing divided by the scale, so a scale of 0 has none.
        // The 600 pixel tile is high enough for both rulers, which leaves the scale as the only
        // reason to draw nothing.
        DeviceContext dc(&picture);
        viewer->DrawCompactScaleRuler(&dc, Slot, 0.0f, 1);
        viewer->DrawSimpleRuler(&dc, Slot, 0.0f, 1);
    }
    EXPECT_TRUE(picture == canvas(300, 600, Black));
}

TEST_F(RulerPictures, RightBreastPutsTheRulerAtTheLeftEdgeAndHalvesIt)
{
    // With side 1 the ruler's line moves to column 18 and its ticks point right, so the tests of
    // the right-hand layout appear here mirrored: ticks are sought at x + 10 and nothing may be
    // lit at x - 4.
    store.GetSerieBilder(Slot)->MammoSide = 1;
    const QImage picture = simple(300, 500);
    const int32_t x = 18;
    // The top is worked out before the length is halved. It stays at 250 - 101 - 5 = 144, as for
    // the full ruler, and the halved one ends at 245 instead of being centred again.
    const int32_t y = 500 / 2 - 202 / 2 - 5;   // from the full length
    const int32_t length = 101;
    const std::vector<int32_t> full = groupStarts(picture, x + 10, White);
    ASSERT_EQ(full.size(), 2u);
    EXPECT_EQ(full[1] - full[0], length);
    EXPECT_GE(full[0], y - 1);
    EXPECT_LE(full[0], y);
    EXPECT_FALSE(litBetween(picture, x - 4, y - 2, y + length + 2));
    // The label follows the halved length: trunc(0.5 x 101) = 50. Its top moves up with the
    // ruler's lower end.
    const QImage expected = expectedLabel(*viewer, Slot, 1, false, picture.size(), Black, true, y + length + 3,
                                          "50 mm ", RGB(255, 255, 255), false);
    EXPECT_TRUE(sameBelow(picture, expected, y + length + 4));
}

TEST_F(RulerPictures, LeftBreastHalvesTheRulerAtTheRightEdge)
{
    // Side 2 halves the length as side 1 does but leaves the ruler on the right, so the same
    // column as on an ordinary tile is searched.
    store.GetSerieBilder(Slot)->MammoSide = 2;
    const QImage picture = simple(300, 500);
    const std::vector<int32_t> full = groupStarts(picture, 300 - 18 - 10, White);
    ASSERT_EQ(full.size(), 2u);
    EXPECT_EQ(full[1] - full[0], 101);

    // The unit rulers halve their budget: 400 becomes 200 at 0.5 mm per pixel.
    QImage compact = canvas(300, 1000, Black);
    {
        DeviceContext dc(&compact);
        viewer->DrawCompactScaleRuler(&dc, Slot, 2.0f, 1);
    }
    const std::vector<int32_t> ends = groupStarts(compact, 300 - 20 - 10, White);
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends[1] - ends[0], 200);
}

TEST_F(RulerPictures, FontHeightsOnScreenOnThumbnailsAndInPrint)
{
    // The font depends on the box size, on ThumbnailFonts and on PrintViewport. The Print case
    // sets the flag for small fonts and uses the small box as well, yet expects 37: printing takes
    // precedence over both. The compact ruler's font differs from the other only on small tiles.
    struct FontCase {
        const char* name;
        int32_t w, h;
        bool thumbnailFonts, print;
        int32_t expected, expectedCompact;
    };
    const FontCase cases[] = {
        {"Screen", 512, 512, false, false, -12, -12},
        {"DragPictureBox", 216, 216, false, false, -8, -4},
        {"ThumbnailFonts", 400, 400, true, false, -8, -4},
        {"Print", 216, 216, true, true, 37, 37},
    };
    // In print the height is taken over as given, with a positive sign. On screen it is negative
    // and comes from the font size: 9 points at 96 pixels per inch are 9 x 96 / 72 = 12.
    viewer->PrintTextHeight = 37;
    for (const FontCase& c : cases) {
        SCOPED_TRACE(c.name);
        viewer->ThumbnailFonts = c.thumbnailFonts;
        viewer->PrintViewport = c.print;
        QImage picture = canvas(c.w, c.h, Black);
        DeviceContext dc(&picture);
        TQVString name;
        int32_t height = 0;
        viewer->RulerFont(&dc, Slot, 1, false, name, height);
        EXPECT_EQ(height, c.expected);
        EXPECT_EQ(name, "Arial");
        viewer->RulerFont(&dc, Slot, 1, true, name, height);
        EXPECT_EQ(height, c.expectedCompact);
    }
    // Both flags are cleared because the drawing below uses the same viewer and must come out as a
    // plain small screen tile.
    viewer->ThumbnailFonts = false;
    viewer->PrintViewport = false;

    // On a 216 x 216 box the label is small and the margin 8.
    const QImage picture = simple(216, 216);
    // trunc(0.4 x 216) = 86 with remainder 5 gives a length of 91, and the top is 108 - 45 - 5 =
    // 58.
    const int32_t t = static_cast<int32_t>(0.4 * 216);
    const int32_t length = t + t % 9;
    const int32_t y = 216 / 2 - length / 2 - 5;
    EXPECT_TRUE(litBetween(picture, 216 - 8, y + 2, y + length - 2));
    // Column 198 is where the usual margin of 18 would put the line. It must stay dark over the
    // whole height, ticks included, so the ruler has moved outwards and is not drawn twice.
    EXPECT_FALSE(litBetween(picture, 216 - 18, y - 2, y + length + 2));
}

// How far the drawing reaches left and right of the ruler's line on a row
// between its ticks.
std::pair<int32_t, int32_t> reachAround(const QImage& picture, int32_t x, int32_t row, QColor background)
{
    // Both ends start at the line itself, so a row without any drawing gives 0 and 0. The whole
    // row is scanned, which means that it must not cross a tick or the label.
    int32_t leftmost = x;
    int32_t rightmost = x;
    for (int32_t px = 0; px < picture.width(); ++px) {
        if (picture.pixelColor(px, row) != background) {
            leftmost = std::min(leftmost, px);
            rightmost = std::max(rightmost, px);
        }
    }
    return {x - leftmost, rightmost - x};
}

TEST_F(RulerPictures, EightShadowCopiesOnScreenSixteenOnAPrintViewport)
{
    const QColor grey(100, 100, 100);
    // An eighth of the length down, row 144 + 25 = 169, is halfway between the top tick and the
    // first quarter tick, so only the line and its shadow are met. The grey background makes the
    // black shadow visible.
    const int32_t row = 500 / 2 - 202 / 2 - 5 + 202 / 8;
    const QImage screen = simple(300, 500, 2.0f, grey);
    viewer->PrintViewport = true;
    const QImage print = simple(300, 500, 2.0f, grey);
    viewer->PrintViewport = false;
    // The line sits 18 pixels from the right edge on screen and 25 in print. Each reach is
    // therefore measured from its own line, and only the reaches are compared.
    const auto onScreen = reachAround(screen, 300 - 18, row, grey);
    const auto printed = reachAround(print, 300 - 25, row, grey);
    EXPECT_EQ(printed.first, onScreen.first + 1);
    EXPECT_EQ(printed.second, onScreen.second + 1);
    // The shadow is black and the line itself white.
    EXPECT_EQ(screen.pixelColor(300 - 18 - onScreen.first, row), Black);
    EXPECT_EQ(screen.pixelColor(300 - 18, row), White);
}

// A picture calibrated only by its detector (Imager Pixel Spacing): every
// ruler's label carries the mark its measured lengths carry ("mm'").
struct DetectorCase {
    const char* name;
    int32_t height;
    bool compact;   // the compact unit ruler, else the fixed-length one
    const char* label;
};

class DetectorRuler : public RulerPictures, public ::testing::WithParamInterface<DetectorCase> {};

TEST_P(DetectorRuler, TheLabelCarriesTheDetectorMark)
{
    const DetectorCase& c = GetParam();
    // The mark is a setting, so it is fixed here for the expected labels to hold. It goes between
    // the unit and the trailing space, \"101 mm ' without the gap\" being written as 101 mm' in
    // the cases below.
    ScopedGlobal<TQVString> indicator{ImagerPixelSpacingIndicator, "'"};
    change(1).SpacingFromImager = true;
    QImage picture = canvas(300, c.height, Black);
    {
        DeviceContext dc(&picture);
        if (c.compact)
            viewer->DrawCompactScaleRuler(&dc, Slot, 2.0f, 1);
        else
            viewer->DrawSimpleRuler(&dc, Slot, 2.0f, 1);
    }
    // The fixed-length ruler of a 500 pixel tile is 202 long, the compact
    // one of 1000 pixels 400.
    const int32_t length = c.compact ? 400 : 202;
    const int32_t y = c.height / 2 - length / 2 - 5;
    const QImage expected = expectedLabel(*viewer, Slot, 1, c.compact, picture.size(), Black, false, y + length + 3,
                                          c.label, RGB(255, 255, 255), false);
    EXPECT_TRUE(sameBelow(picture, expected, y + length + 4)) << c.label;
    // The unit ruler takes the calibration as an argument and so can be checked without an image.
    // Only the label changes with it: 300 pixels at 0.5 mm are 150 mm either way.
    EXPECT_EQ(TFORM_MAIN::UnitRulerFor(300, 0.5f, LengthCalibration::DetectorMillimetres).Label, "150 mm' ");
    EXPECT_EQ(TFORM_MAIN::UnitRulerFor(300, 0.5f, LengthCalibration::Millimetres).Label, "150 mm ");
}

INSTANTIATE_TEST_SUITE_P(Rulers, DetectorRuler,
                         ::testing::Values(DetectorCase{"FixedLength", 500, false, "101 mm' "},
                                           DetectorCase{"CompactUnits", 1000, true, "20 cm' "}),
                         [](const ::testing::TestParamInfo<DetectorCase>& info) {
                             return std::string(info.param.name);
                         });

struct SpacingCase {
    const char* name;
    bool fix;
    bool turned;
    float expected;   // millimetres per tile pixel at scale 2
};

class RulerSpacing : public RulerPictures, public ::testing::WithParamInterface<SpacingCase> {};

TEST_P(RulerSpacing, VerticalLengthPerPixelFollowsWhatTheTileShows)
{
    const SpacingCase& c = GetParam();
    ScopedGlobal<bool> fix{FixAsymPixelSpacing, c.fix};
    // The spacings differ by a factor of two, far beyond the tolerance, so the correction applies
    // whenever it is switched on. At scale 2 the row spacing gives 0.5 / 2 = 0.25 and the column
    // spacing 1.0 / 2 = 0.5.
    change(1).RowSpacing = 0.5f;
    change(1).ColumnSpacing = 1.0f;
    if (c.turned)
        PermuteOrientation(change(1).Orientation, OrientationOperation::TurnPlus90);
    // This makes sure that the orientation is really the one the case names before the length is
    // judged; without the turn, the uncorrected turned case would measure the row spacing.
    ASSERT_EQ(::IsQuarterTurned(store, Slot, 1), c.turned);
    EXPECT_FLOAT_EQ(viewer->RulerMillimetresPerPixel(Slot, 1, 2.0f), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Rulers, RulerSpacing,
                         ::testing::Values(SpacingCase{"UncorrectedShowsTheRowSpacing", false, false, 0.25f},
                                           SpacingCase{"UncorrectedTurnedShowsTheColumnSpacing", false, true, 0.5f},
                                           SpacingCase{"CorrectedShowsTheColumnSpacing", true, false, 0.5f},
                                           SpacingCase{"CorrectedTurnedShowsTheColumnSpacing", true, true, 0.5f}),
                         [](const ::testing::TestParamInfo<SpacingCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(RulerPictures, SpacingsWithinTheToleranceAreNotCorrected)
{
    ScopedGlobal<bool> fix{FixAsymPixelSpacing, true};
    // The two differ by 0.005, which counts as within the tolerance of 0.01. The row spacing is
    // used although the correction is on; with a correction the result would be 0.505.
    change(1).RowSpacing = 0.500f;
    change(1).ColumnSpacing = 0.505f;
    EXPECT_FLOAT_EQ(viewer->RulerMillimetresPerPixel(Slot, 1, 1.0f), 0.5f);
}

} // namespace

namespace {

// Shadow text: black copies one pixel around on screen, two pixels around on
// the printer, then the text in its colour.
TEST(ShadowText, EightCopiesOnScreenSixteenWhenPrinting)
{
    // This test has no fixture, and Qt needs its application object before it can draw text.
    viewertest::application();
    EXPECT_EQ(ShadowCopyCount(false), 8);
    EXPECT_EQ(ShadowCopyCount(true), 16);
    // Without antialiasing each pixel is exactly background, shadow or text colour, which the
    // comparisons below rely on. The font is created outside the lambda and outlives both
    // selections of it.
    const std::unique_ptr<GdiFont> font = CreateFont(-20, 0, 0, 0, 700, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                                                     CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY, 0, "Liberation Sans");
    auto write = [&](bool printing) {
        QImage picture(120, 60, QImage::Format_RGB32);
        picture.fill(QColor(100, 100, 100));
        DeviceContext dc(&picture);
        const FontSelection selection(&dc, font.get());
        // An opaque background would fill the letter's cell, and the scan would then measure that
        // box instead of the letter and its shadow.
        dc.State.BkMode = TRANSPARENT;
        dc.State.TextAlign = TA_LEFT | TA_TOP;
        ShadowTextOut(&dc, 20, 20, "I", RGB(255, 255, 255), printing);
        // The shadow is written in black first, so this checks that the context is left with the
        // text's own colour.
        EXPECT_EQ(dc.State.TextColor, RGB(255, 255, 255));
        return picture;
    };
    const QImage screen = write(false);
    const QImage print = write(true);
    // The stem of the "I": white, its shadow reaches one pixel further out
    // on the printer.
    auto reach = [](const QImage& picture, int32_t row) {
        // The start values make an empty row come out as width and -1, so a missing letter cannot
        // pass for a narrow one.
        int32_t left = picture.width();
        int32_t right = -1;
        for (int32_t x = 0; x < picture.width(); ++x) {
            if (picture.pixelColor(x, row) != QColor(100, 100, 100)) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
        return std::make_pair(left, right);
    };
    // The text is aligned by its top at row 20, so row 32 runs through the stem of the letter.
    const int32_t row = 32;
    const auto onScreen = reach(screen, row);
    const auto printed = reach(print, row);
    EXPECT_EQ(printed.first, onScreen.first - 1);
    EXPECT_EQ(printed.second, onScreen.second + 1);
    EXPECT_EQ(screen.pixelColor(onScreen.first, row), QColor(0, 0, 0));
    EXPECT_EQ(screen.pixelColor((onScreen.first + onScreen.second) / 2, row), QColor(255, 255, 255));
}

} // namespace
