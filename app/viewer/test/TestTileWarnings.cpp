// The warning and status marks a tile paints over its image (non-square
// pixels, sync offset, orientation letters, 3D cursor and its
// frame-of-reference warning, loading pie, window start mark), and the image
// centre the sync offset is measured from.

#include "PaintTestSupport.h"
#include "ReviewPictures.h"

#include "DevodirTestSupport.h"
#include "FormatFloat.h"
#include "GdiDrawing.h"
#include "GdiText.h"
#include "ImageCentre.h"
#include "LeadBitmap.h"
#include "QVLanguage.h"
#include "SettingsGlobals.h"
#include "ShadowText.h"
#include "TItemData.h"
#include "ViewerControllerCalls.h"

#include <QColor>
#include <QImage>

#include <algorithm>
#include <array>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using painttest::PaintFixture;
using viewertest::ScopedGlobal;

// Runs single steps of the tile paint over a blank tile and reads the pixels back, either by
// counting exact colours or by comparing whole pictures. TileWarnings holds the neutral starting
// state and the helper run(); the fixtures derived from it add the one condition their mark needs,
// so a test changes a field and paints again. These four colours are compared exactly, so blended
// edge pixels do not count. The green and the magenta must stay equal to entries 6 and 10 that
// TileWarnings puts into ActiveColorSet.
const QColor WarningBackground(1, 2, 3);
const QColor WarningRed(255, 60, 60);
const QColor WarningTextColour(0, 250, 0);
const QColor ActiveControls(250, 0, 250);

// Counts the pixels that have exactly this colour. Without an area the whole picture is searched;
// an area reaching past the picture is cut to it, so callers may pass generous rectangles.
int32_t countWarningColour(const QImage& image, QColor colour, QRect area = QRect())
{
    // This test must come before the intersection: an area wholly outside the picture becomes a
    // null rectangle there, and would then be taken for the whole picture instead of counting 0.
    if (area.isNull())
        area = image.rect();
    area = area.intersected(image.rect());
    int32_t n = 0;
    for (int32_t y = area.top(); y <= area.bottom(); ++y)
        for (int32_t x = area.left(); x <= area.right(); ++x)
            n += image.pixelColor(x, y) == colour ? 1 : 0;
    return n;
}

// The smallest rectangle holding every pixel of the colour inside the area.
QRect boundsOf(const QImage& image, QColor colour, QRect area)
{
    // Clipping keeps pixelColor() inside the picture. Without a match the result stays a null
    // rectangle, which is why callers assert on isNull() before they read an edge. QRect edges are
    // inclusive: one pixel at x = 5 gives left() and right() both 5.
    area = area.intersected(image.rect());
    QRect bounds;
    for (int32_t y = area.top(); y <= area.bottom(); ++y)
        for (int32_t x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y) == colour)
                bounds = bounds.united(QRect(x, y, 1, 1));
    return bounds;
}

// Base fixture in which PaintWarningsAndLetters has nothing to report: each image has square
// pixels, no label is set and both images share one frame of reference. A test therefore sees only
// the mark whose condition it sets up itself.
class TileWarnings : public PaintFixture
{
protected:
    TileWarnings()
    {
        makeImages(2, 64, 32);
        // Entry 6 colours the sync offset and the orientation letters, entry 10 the
        // frame-of-reference warning and the loaded part of the pie. They differ from each other
        // and from the background, so a pixel's colour tells which mark painted it.
        ActiveColorSet[6] = RGB(0, 250, 0);
        ActiveColorSet[8] = RGB(0, 0, 0);
        ActiveColorSet[10] = RGB(250, 0, 250);
        for (int32_t i = 1; i <= 2; ++i) {
            // Equal spacings keep the non-square warning away, and the equal frame UIDs keep a
            // cursor mark taken from image 2 from raising the mismatch warning on image 1.
            change(i).RowSpacing = 0.5f;
            change(i).ColumnSpacing = 0.5f;
            change(i).FrameOfReferenceUID = "1.2.3";
            change(i).StudyInstanceUID = "1.2";
        }
    }

    // One step of the paint run on its own over a blank tile.
    QImage run(void (TFORM_MAIN::*step)(TFORM_MAIN::TilePaint&), int32_t w, int32_t h,
               TFORM_MAIN::TilePaint* out = nullptr, int32_t image = 1)
    {
        // The step gets a TilePaint of its own, filled from the arguments. The inner block ends
        // the device context, which points at the picture, before the picture is returned.
        QImage picture = tile(w, h);
        {
            DeviceContext dc(&picture);
            TFORM_MAIN::TilePaint paint;
            paint.Dc = &dc;
            paint.Series = Slot;
            paint.Image = image;
            paint.W = w;
            paint.H = h;
            paint.ShowOrientation = true;
            paint.Unclipped = RECT{0, 0, w, h};
            // Only the fields listed here are taken from the caller; series, image and size come
            // from the arguments even if the caller set them. A caller passing a paint must fill
            // Unclipped too, because it replaces the full-tile rectangle set above. A step that
            // reads a further field needs it added here.
            if (out != nullptr) {
                paint.Unclipped = out->Unclipped;
                paint.Mode = out->Mode;
                paint.Bitmap = out->Bitmap;
                paint.ShowHistogram = out->ShowHistogram;
                paint.OverlayTextBoxes = out->OverlayTextBoxes;
                paint.Ruler = out->Ruler;
            }
            (viewer.get()->*step)(paint);
            // The one result handed back. It is written on each run, so a caller may reuse its
            // paint and still read the outcome of the latest step.
            if (out != nullptr)
                out->FrameOfReferenceMismatch = paint.FrameOfReferenceMismatch;
        }
        return picture;
    }

    // The default of 400 x 300 is not big enough by itself for orientation letters (see
    // LetterGate), so the letter tests that use it depend on the fixture's own tile layout.
    QImage warnings(int32_t w = 400, int32_t h = 300) { return run(&TFORM_MAIN::PaintWarningsAndLetters, w, h); }

    // What one shadowed text, centred on the top line, looks like.
    static QImage expectedTopLine(const TQVString& text, COLORREF colour, int32_t w, int32_t h)
    {
        // Builds the expected picture with the same text routine as the paint. Comparing it whole
        // checks text, place and colour at once, and also that the step painted nothing else on
        // the tile.
        QImage picture = tile(w, h);
        DeviceContext dc(&picture);
        dc.State.TextAlign = TA_CENTER | TA_TOP;
        // A throwaway viewer measures the line, as a static helper has no fixture viewer to ask.
        // The line then hangs from that height plus 6, the place where the paint puts its first
        // warning line.
        const int32_t lineHeight =
            TFORM_MAIN(nullptr, NewViewerContext(), 0, 0, 10, 10, 1, 0).TextHeightInFont(text, nullptr);
        ShadowTextOut(&dc, w / 2, lineHeight + 6, text, colour, false);
        return picture;
    }

    // The warning is switched on, the correction off and the tolerance set to 0.01 for every test
    // of the fixture. The spacing cases below are chosen around that tolerance, so changing it
    // here changes which of them should warn.
    ScopedGlobal<bool> fix{FixAsymPixelSpacing, false};
    ScopedGlobal<bool> warn{WarnAsymPixelSpacing, true};
    ScopedGlobal<double> tolerance{AsymPixelSpacing, 0.01};
};

// ---- non-square pixels -------------------------------------------------------------

struct WarningSpacingCase {
    // Used both in the name of the saved picture and as the test's suffix, so it must be unique
    // within the suite and hold only letters, digits and underscores.
    const char* name;
    float row;
    float column;
    bool warned;
};

// TileWarnings already brings the test base class, so the parameter comes from WithParamInterface;
// TestWithParam would bring in that base a second time.
class NonSquareWarning : public TileWarnings, public ::testing::WithParamInterface<WarningSpacingCase> {};

TEST_P(NonSquareWarning, AppearsOnlyBeyondTheTolerance)
{
    const WarningSpacingCase& c = GetParam();
    change(1).RowSpacing = c.row;
    change(1).ColumnSpacing = c.column;
    const QImage picture = warnings();
    picture.save(QString::fromStdString(devodirtest::ReviewPicturePath(std::string("nonsquare-") + c.name + ".png")));
    EXPECT_EQ(countWarningColour(picture, WarningRed) > 0, c.warned);
}

// 0.50 against 0.505 differs by 0.005 and stays silent, 0.52 differs by 0.02 and warns. In the
// negative pairs a signed difference would be about 1 and would always warn; only the magnitudes
// give the expected answers. The sign stands once on the row and once on the column spacing.
INSTANTIATE_TEST_SUITE_P(
    Spacings, NonSquareWarning,
    ::testing::Values(WarningSpacingCase{"WithinTolerance", 0.50f, 0.505f, false},
                      WarningSpacingCase{"BeyondTolerance", 0.50f, 0.52f, true},
                      WarningSpacingCase{"NegativeComparedByMagnitude", -0.50f, 0.505f, false},
                      WarningSpacingCase{"NegativeBeyondTolerance", 0.52f, -0.50f, true},
                      WarningSpacingCase{"Square", 0.5f, 0.5f, false}),
    [](const ::testing::TestParamInfo<WarningSpacingCase>& info) { return std::string(info.param.name); });

TEST_F(TileWarnings, NonSquareWarningHasTwoLinesAndIgnoresWindowAndPrintState)
{
    // 0.6 against the fixture's row spacing of 0.5 is far beyond the tolerance of 0.01.
    change(1).ColumnSpacing = 0.6f;
    const int32_t h = viewer->TextHeightInFont("Die Pixel in den Bilddaten sind nicht quadratisch skaliert.", nullptr);
    for (const bool printPage : {false, true}) {
        viewer->PrintPageLayout = printPage;
        // Both flags are turned together. Each of them alone suppresses the sync offset, while the
        // red warning has to survive the two of them.
        viewer->ScoutInsetSuppressed = printPage;
        const QImage picture = warnings(800, 300);
        // Line 1 hangs from h + 6, line 2 from 2h + 6.
        EXPECT_GT(countWarningColour(picture, WarningRed, QRect(0, h + 6, 800, h)), 10) << printPage;
        EXPECT_GT(countWarningColour(picture, WarningRed, QRect(0, 2 * h + 6, 800, h)), 10) << printPage;
        EXPECT_EQ(countWarningColour(picture, WarningRed, QRect(0, 3 * h + 8, 800, 300)), 0) << printPage;
    }
}

// The red ink of a picture: the sum of the red of every pixel (the text's
// shadow is black, the background next to it), about the same for the same
// words wherever they stand.
int64_t redInk(const QImage& image)
{
    // Adds up partly blended pixels as well, which a count of the exact red would miss. A fully
    // red pixel gives 255 - 1 = 254. The clamp to 0 matters for the black shadow: its red of 0
    // lies below the background's 1 and would otherwise take one off per pixel.
    int64_t sum = 0;
    for (int32_t y = 0; y < image.height(); ++y)
        for (int32_t x = 0; x < image.width(); ++x)
            sum += std::max(0, image.pixelColor(x, y).red() - WarningBackground.red());
    return sum;
}

// In a tile narrower than a line the warning wraps at blanks: nothing of it
// reaches the tile's sides, and every word is there (as much red ink as the
// two lines written whole in a wide tile).
TEST_F(TileWarnings, NonSquareWarningWrapsInsideANarrowTile)
{
    change(1).ColumnSpacing = 0.6f;
    const int32_t h = viewer->TextHeightInFont("Die Pixel in den Bilddaten sind nicht quadratisch skaliert.", nullptr);
    // The reference is painted 1600 wide, where each text fits on one line. The check after it
    // keeps the later comparison from passing on two empty pictures.
    const int64_t whole = redInk(warnings(1600, 300));
    ASSERT_GT(whole, 1000);
    for (const int32_t w : {400, 260}) {
        const QImage picture = warnings(w, 300);
        picture.save(QString::fromStdString(
            devodirtest::ReviewPicturePath("nonsquare-wrapped-" + std::to_string(w) + ".png")));
        const QRect red = boundsOf(picture, WarningRed, picture.rect());
        ASSERT_FALSE(red.isNull()) << w;
        // Two pixel columns stay free at each side: in a tile of 400 the red may use columns 2 to
        // 397.
        EXPECT_GE(red.left(), 2) << w;
        EXPECT_LE(red.right(), w - 3) << w;
        // The second text takes more than its one line.
        EXPECT_GT(countWarningColour(picture, WarningRed, QRect(0, 3 * h + 6, w, h)), 10) << w;
        // Five percent of play, since letters may blend slightly differently at another position.
        // A lost or doubled word would change the sum by more than that.
        EXPECT_NEAR(static_cast<double>(redInk(picture)), static_cast<double>(whole), whole / 20.0) << w;
    }
}

TEST_F(TileWarnings, NonSquareWarningIsLeftOutWhenCorrectedOrSwitchedOff)
{
    change(1).ColumnSpacing = 0.6f;
    {
        // Ends with its block, so the check after it runs with the correction off again and tests
        // the warning switch alone.
        ScopedGlobal<bool> corrected{FixAsymPixelSpacing, true};
        EXPECT_EQ(countWarningColour(warnings(), WarningRed), 0);
    }
    ScopedGlobal<bool> off{WarnAsymPixelSpacing, false};
    EXPECT_EQ(countWarningColour(warnings(), WarningRed), 0);
}

// ---- centre of an image ------------------------------------------------------------

TEST_F(TileWarnings, ImageCentrePairsEachSpacingWithItsDirection)
{
    // 64 columns 1.0 apart along x give 64 * 1.0 / 2 = 32, and 32 rows 0.5 apart along y give 32 *
    // 0.5 / 2 = 8. With the two spacings exchanged both results would be 16, so the unequal
    // numbers show a mix-up.
    DataChange& c = change(1);
    c.Columns = 64;
    c.Rows = 32;
    std::memcpy(c.RowCosines, std::array<float, 3>{1, 0, 0}.data(), sizeof c.RowCosines);
    std::memcpy(c.ColumnCosines, std::array<float, 3>{0, 1, 0}.data(), sizeof c.ColumnCosines);
    c.RowSpacing = 0.5f;      // Pixel Spacing "0.5\1.0": rows 0.5 apart,
    c.ColumnSpacing = 1.0f;   // columns 1.0 apart
    float x = -1, y = -1, z = -1;
    ::GetImageCentre(&store, Slot, 1, x, y, z);
    EXPECT_FLOAT_EQ(x, 32.0f);
    EXPECT_FLOAT_EQ(y, 8.0f);
    EXPECT_FLOAT_EQ(z, 0.0f);

    // A quarter turn of the picture leaves the patient geometry alone.
    const int16_t plus90[8] = {7, 8, 1, 2, 3, 4, 5, 6};
    // The slots in use are 1 to 8, hence the + 1; element 0 is left alone. The display size is
    // exchanged as well, as a quarter turn does, and the unchanged centre shows that Columns and
    // Rows are used instead.
    std::copy(plus90, plus90 + 8, c.Orientation + 1);
    std::swap(store.GetDataStruct(Slot, 1)->DisplayWidth, store.GetDataStruct(Slot, 1)->DisplayHeight);
    ::GetImageCentre(&store, Slot, 1, x, y, z);
    EXPECT_FLOAT_EQ(x, 32.0f);
    EXPECT_FLOAT_EQ(y, 8.0f);

    // Moved and oblique: the position is added once.
    c.ImagePosition[0] = 10;
    c.ImagePosition[1] = -20;
    c.ImagePosition[2] = 5;
    // The columns now run along z, so the 8 moves there: 10 + 32 = 42, -20 + 0 = -20 and 5 + 8 =
    // 13. Adding the position twice would give 52, -40 and 18.
    std::memcpy(c.ColumnCosines, std::array<float, 3>{0, 0, 1}.data(), sizeof c.ColumnCosines);
    ::GetImageCentre(&store, Slot, 1, x, y, z);
    EXPECT_FLOAT_EQ(x, 42.0f);
    EXPECT_FLOAT_EQ(y, -20.0f);
    EXPECT_FLOAT_EQ(z, 13.0f);

    // No record: the origin.
    ::GetImageCentre(&store, Slot, 9, x, y, z);
    // x still held 42 from the call before, so a 0 proves that the function writes its result even
    // when the image does not exist.
    EXPECT_EQ(x, 0.0f);
}

// ---- sync offset -------------------------------------------------------------------

class SyncOffset : public TileWarnings
{
protected:
    // Starts with an offset of exactly 0: the reference is the centre of image 1 itself. Size and
    // cosines must be set before GetImageCentre is called, because the centre is worked out from
    // them.
    SyncOffset()
    {
        DataChange& c = change(1);
        c.Columns = 64;
        c.Rows = 32;
        c.RowCosines[0] = 1;
        c.ColumnCosines[1] = 1;
        SerieBilder& record = *store.GetSerieBilder(Slot);
        record.SyncScroll = true;
        record.SyncReferenceSet = true;
        ::GetImageCentre(&store, Slot, 1, record.SyncReference[0], record.SyncReference[1],
                         record.SyncReference[2]);
    }
    // Shifts add up over a test. The reference starts at the centre of image 1, so the sum of all
    // shifts is the vector whose length the tile shows.
    void moveReference(float dx, float dy, float dz)
    {
        SerieBilder& record = *store.GetSerieBilder(Slot);
        record.SyncReference[0] += dx;
        record.SyncReference[1] += dy;
        record.SyncReference[2] += dz;
    }
};

TEST_F(SyncOffset, ShowsTheDistanceOfImageOneFromTheReference)
{
    // An offset of 0 is written out too, not left away. Shifting the reference by (3, 4, 0) then
    // gives the length 5. Both sides use the same number format, so the test holds under any
    // locale.
    EXPECT_EQ(warnings(), expectedTopLine("Sync Offset: " + FormatFloat("#,##0.00", 0.0), ActiveColorSet[6], 400, 300));
    moveReference(3, 4, 0);
    const QImage picture = warnings();
    picture.save(QString::fromStdString(devodirtest::ReviewPicturePath("sync-offset.png")));
    EXPECT_EQ(picture, expectedTopLine("Sync Offset: " + FormatFloat("#,##0.00", 5.0), ActiveColorSet[6], 400, 300));
}

TEST_F(SyncOffset, MeasuresImageOneWhicheverImageIsPainted)
{
    // Image 2 is painted but moved by 100 along x. Were its own centre measured, the text could
    // not read 2.00, the shift of the reference from image 1.
    change(2).ImagePosition[0] = 100;
    moveReference(0, 0, 2);
    EXPECT_EQ(run(&TFORM_MAIN::PaintWarningsAndLetters, 400, 300, nullptr, 2),
              expectedTopLine("Sync Offset: " + FormatFloat("#,##0.00", 2.0), ActiveColorSet[6], 400, 300));
}

TEST_F(SyncOffset, NeverOnAPrintPageWhilePrintingOrWithoutSynchronisation)
{
    const QImage blank = tile(400, 300);
    // Each condition is set alone and taken back before the next, so one that stops working cannot
    // hide behind another. The last case leaves SyncScroll on and clears only the reference.
    viewer->PrintPageLayout = true;
    EXPECT_EQ(warnings(), blank);
    viewer->PrintPageLayout = false;
    viewer->PrintViewport = true;
    EXPECT_EQ(warnings(), blank);
    viewer->PrintViewport = false;
    viewer->ScoutInsetSuppressed = true;
    EXPECT_EQ(warnings(), blank);
    viewer->ScoutInsetSuppressed = false;
    store.GetSerieBilder(Slot)->SyncReferenceSet = false;
    EXPECT_EQ(warnings(), blank);
}

// Runs in the child only, under de_DE.UTF-8.
TEST_F(SyncOffset, DISABLED_GermanChild)
{
    // Skips rather than fails when somebody runs the disabled tests directly, where the German
    // separators need not be in force.
    if (std::getenv("DEVODIR_SYNC_OFFSET_CHILD") == nullptr)
        GTEST_SKIP() << "runs as the child of SyncOffsetLocale.GermanSeparators";
    EXPECT_EQ(warnings(), expectedTopLine("Sync Offset: 0,00", ActiveColorSet[6], 400, 300));
    moveReference(3, 4, 0);
    EXPECT_EQ(warnings(), expectedTopLine("Sync Offset: 5,00", ActiveColorSet[6], 400, 300));
    // The shifts add up to (3003, 4, 0), whose length is about 3003.003. It shows as 3.003,00 and
    // so covers the thousands point as well as the decimal comma.
    moveReference(3000, 0, 0);
    EXPECT_EQ(warnings(), expectedTopLine("Sync Offset: 3.003,00", ActiveColorSet[6], 400, 300));
}

// The locale is given to a child process through its environment, so the number format of the
// other tests in this process stays as it is.
TEST(SyncOffsetLocale, GermanSeparators)
{
    ASSERT_TRUE(devodirtest::SetupGermanLocale());
    std::string output;
    const int status = devodirtest::RunTestsInChild(
        "SyncOffset.DISABLED_GermanChild", {"LC_ALL=de_DE.UTF-8", "LANG=de_DE.UTF-8", "DEVODIR_SYNC_OFFSET_CHILD=1"}, output);
    EXPECT_EQ(status, 0) << output;
    // The exit status alone is not enough: a run whose filter finds no test, or whose test is
    // skipped, also ends with 0. The summary line shows that the one test really ran and passed.
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

// ---- orientation letters -----------------------------------------------------------

class OrientationLetters : public TileWarnings
{
protected:
    OrientationLetters()
    {
        // Each label has 8 bytes, the terminator included. Offset 16 belongs to the left edge and
        // 24 to the right one. Four different letters let the turn tests notice any exchange of
        // edges.
        char* labels = change(1).OrientationLabels;
        std::strcpy(labels + 0, "A");
        std::strcpy(labels + 8, "P");
        std::strcpy(labels + 16, "R");
        std::strcpy(labels + 24, "L");
    }
};

struct LetterCase {
    const char* name;
    int32_t w, h;
    int32_t layoutCode;
    bool printPage;
    bool shown;
};

// Gives each size and layout case the four labels of OrientationLetters, so a missing letter can
// only come from the gate under test.
class LetterGate : public OrientationLetters, public ::testing::WithParamInterface<LetterCase> {};

TEST_P(LetterGate, ShownOnBigTilesSingleGridsAndPrintPages)
{
    const LetterCase& c = GetParam();
    viewer->TileLayoutCode = c.layoutCode;
    viewer->PrintPageLayout = c.printPage;
    EXPECT_EQ(countWarningColour(warnings(c.w, c.h), WarningTextColour) > 0, c.shown);
}

// The first two cases fail on one side each: 250 is not wide enough and 300 not high enough, while
// 251 x 301 passes. Both limits are thus exclusive. A single-tile layout or a print page shows the
// letters even at 100 x 80.
INSTANTIATE_TEST_SUITE_P(
    Tiles, LetterGate,
    ::testing::Values(LetterCase{"NarrowTileInTwoByTwo", 250, 400, 5, false, false},
                      LetterCase{"ShortTileInTwoByTwo", 400, 300, 5, false, false},
                      LetterCase{"JustBigEnough", 251, 301, 5, false, true},
                      LetterCase{"SingleTileAnySize", 100, 80, 1, false, true},
                      LetterCase{"PrintPageAnySize", 100, 80, 5, true, true}),
    [](const ::testing::TestParamInfo<LetterCase>& info) { return std::string(info.param.name); });

TEST_F(OrientationLetters, NoneForADoseReportOrAPlainPicture)
{
    change(1).DoseReport = true;
    EXPECT_EQ(countWarningColour(warnings(), WarningTextColour), 0);
    change(1).DoseReport = false;
    viewer->ScoutInsetSuppressed = true;
    EXPECT_EQ(countWarningColour(warnings(), WarningTextColour), 0);
    viewer->ScoutInsetSuppressed = false;
    // Repeats the paint with both flags cleared. Without this the two zeros above would also pass
    // if the letters had never been drawn.
    EXPECT_GT(countWarningColour(warnings(), WarningTextColour), 0);
}

TEST_F(OrientationLetters, StandAtTheirEdges)
{
    const int32_t w = 400;
    const int32_t h = 300;
    const QImage picture = warnings(w, h);
    picture.save(QString::fromStdString(devodirtest::ReviewPicturePath("orientation-letters.png")));
    // The four search areas do not overlap, so each finds one letter, and the sum of their counts
    // at the end counts no pixel twice. A letter pixel anywhere else makes that sum too small.
    const QRect top = boundsOf(picture, WarningTextColour, QRect(w / 4, 0, w / 2, h / 4));
    const QRect bottom = boundsOf(picture, WarningTextColour, QRect(w / 4, 3 * h / 4, w / 2, h / 4));
    const QRect left = boundsOf(picture, WarningTextColour, QRect(0, h / 4, w / 4, h / 2));
    const QRect right = boundsOf(picture, WarningTextColour, QRect(3 * w / 4, h / 4, w / 4, h / 2));
    ASSERT_FALSE(top.isNull());
    ASSERT_FALSE(bottom.isNull());
    ASSERT_FALSE(left.isNull());
    ASSERT_FALSE(right.isNull());
    // Top: centred, hanging from 0.
    EXPECT_NEAR(top.center().x(), w / 2, 3);
    EXPECT_LE(top.top(), 10);
    // Bottom: centred, standing on H.
    EXPECT_NEAR(bottom.center().x(), w / 2, 3);
    EXPECT_GE(bottom.bottom(), h - 14);
    // Left: from x = 3 on the baseline H/2.
    EXPECT_NEAR(left.left(), 3, 2);
    // On a baseline at H/2 = 150 the lowest row of the letter is at most 149. The lower limit of
    // 142 leaves room for the font's rounding.
    EXPECT_LE(left.bottom(), h / 2 - 1);
    EXPECT_GE(left.bottom(), h / 2 - 8);
    // Right: ending at W - 4 on the baseline.
    EXPECT_NEAR(right.right(), w - 5, 2);
    EXPECT_LE(right.bottom(), h / 2 - 1);
    EXPECT_GE(right.bottom(), h / 2 - 8);
    // The letters are where the picture has them: only the four.
    EXPECT_EQ(countWarningColour(picture, WarningTextColour),
              countWarningColour(picture, WarningTextColour, top) + countWarningColour(picture, WarningTextColour, bottom) +
                  countWarningColour(picture, WarningTextColour, left) + countWarningColour(picture, WarningTextColour, right));
}

// Corner texts of a large text size reaching the middle of the left and
// right edges: each letter moves the least along its edge to a place where it
// and the texts do not cover each other; where the whole edge is taken it
// stays at its place.
TEST_F(OrientationLetters, MoveAlongTheirEdgeClearOfTheCornerTexts)
{
    // The left text covers rows 120 to 147, just where the letter stands on its baseline of 150.
    // The right one covers rows 138 to 177, and the third box fills rows 3 to 102 above the left
    // text. The letters must go to opposite sides: the left one down, the right one up.
    const int32_t w = 400;
    const int32_t h = 300;
    TFORM_MAIN::TilePaint texts;
    texts.Unclipped = RECT{0, 0, w, h};
    const QRect leftText(3, h / 2 - 30, 180, 28);    // the letter's line
    const QRect rightText(220, h / 2 - 12, 177, 40); // from above its baseline down
    texts.OverlayTextBoxes = {leftText, rightText, QRect(3, 3, 150, 100)};
    const QImage picture = run(&TFORM_MAIN::PaintWarningsAndLetters, w, h, &texts);
    picture.save(QString::fromStdString(devodirtest::ReviewPicturePath("orientation-letters-clear-of-texts.png")));
    // Strips 40 wide over the whole height find the letter wherever it moved. The top and bottom
    // letters stand near the middle columns and stay out of them.
    const QRect left = boundsOf(picture, WarningTextColour, QRect(0, 0, 40, h));
    const QRect right = boundsOf(picture, WarningTextColour, QRect(w - 40, 0, 40, h));
    ASSERT_FALSE(left.isNull());
    ASSERT_FALSE(right.isNull());
    for (const QRect& text : texts.OverlayTextBoxes) {
        EXPECT_FALSE(left.intersects(text)) << "left letter over a text";
        EXPECT_FALSE(right.intersects(text)) << "right letter over a text";
    }
    // Still at their edges, and the least move: just below the left line,
    // just above the right block.
    EXPECT_NEAR(left.left(), 3, 2);
    EXPECT_NEAR(right.right(), w - 5, 2);
    // A gap of at most 12 rows proves the least move. A letter that jumped to a far free place
    // would clear the texts as well, and the intersection checks above would not notice.
    EXPECT_LE(left.top() - leftText.bottom(), 12);
    EXPECT_LE(rightText.top() - right.bottom(), 12);

    // An edge taken from top to bottom leaves the letter where it stands.
    texts.OverlayTextBoxes = {QRect(0, 0, 60, h)};
    // No row of the left edge is free now, so the letter is expected on its usual baseline, over
    // the text, rather than missing or pushed out of the tile.
    const QImage covered = run(&TFORM_MAIN::PaintWarningsAndLetters, w, h, &texts);
    const QRect stays = boundsOf(covered, WarningTextColour, QRect(0, h / 4, 40, h / 2));
    ASSERT_FALSE(stays.isNull());
    EXPECT_LE(stays.bottom(), h / 2 - 1);
    EXPECT_GE(stays.bottom(), h / 2 - 8);
}

// The ruler at the middle of the right edge, as on an MPR view whose letters
// there are two ("LP"): the letters step in beside the ruler at their
// height, the ruler stays whole. Without a ruler they end at the edge.
TEST_F(OrientationLetters, StepInBesideTheRulerAtTheirHeight)
{
    std::strcpy(change(1).OrientationLabels + 24, "LP");
    const int32_t w = 500;
    const int32_t h = 400;
    TFORM_MAIN::TilePaint paint;
    paint.Unclipped = RECT{0, 0, w, h};
    // The strokes take columns 476 to 491 and rows 80 to 319, so they cross the letters' height at
    // H/2 = 200. The label begins only at row 323 and does not touch the letters.
    paint.Ruler.Strokes = QRect(w - 24, h / 2 - 120, 16, 240);
    paint.Ruler.Label = QRect(w - 50, h / 2 + 123, 48, 14);
    const QImage picture = run(&TFORM_MAIN::PaintWarningsAndLetters, w, h, &paint);
    picture.save(QString::fromStdString(devodirtest::ReviewPicturePath("orientation-letters-beside-the-ruler.png")));
    const QRect right = boundsOf(picture, WarningTextColour, QRect(w / 2, h / 4, w / 2, h / 2));
    ASSERT_FALSE(right.isNull());
    // Grown by 2 pixels on each side, the letters must still miss the strokes, so merely touching
    // the ruler fails too. The next check keeps them near it: their right end may not lie left of
    // column 464.
    EXPECT_FALSE(right.adjusted(-2, -2, 2, 2).intersects(paint.Ruler.Strokes))
        << "the letters " << right.left() << ".." << right.right() << " over the ruler from "
        << paint.Ruler.Strokes.left();
    EXPECT_GE(right.right(), paint.Ruler.Strokes.left() - 12) << "not beside the ruler";
    EXPECT_LE(right.bottom(), h / 2 - 1);
    EXPECT_GE(right.bottom(), h / 2 - 8);

    // The counter-test: without a ruler the same two letters stand in the columns the ruler would
    // take, so the step to the side above was caused by the ruler.
    const QImage bare = warnings(w, h);
    const QRect atTheEdge = boundsOf(bare, WarningTextColour, QRect(w / 2, h / 4, w / 2, h / 2));
    ASSERT_FALSE(atTheEdge.isNull());
    EXPECT_GT(atTheEdge.left(), paint.Ruler.Strokes.left()) << "the letters left the edge without a ruler";
}

// At the largest text size the corner icons of a tile in a 3 x 3 grid reach
// down past the middle of its right edge: the letter there moves along the
// edge until it and every icon cell are clear of each other.
TEST_F(OrientationLetters, MoveAlongTheirEdgeClearOfTheCornerIcons)
{
    auto layout = std::make_unique<OverlayLayout>();
    StoreLayoutText(layout->FontName, "Arial");
    layout->FontSize = 22;
    change(1).ScreenOverlay = std::move(layout);
    // The line height is measured once per font case: measured again in
    // this font, and again after it for the tests that follow.
    struct MeasuredAgain {
        MeasuredAgain() { TFORM_MAIN::ForgetOverlayLineHeights(); }
        // Done in a destructor because a failing ASSERT leaves the test early. The heights
        // measured in the large font are then dropped as well.
        ~MeasuredAgain() { TFORM_MAIN::ForgetOverlayLineHeights(); }
    } measuredAgain;
    const int32_t w = 630;
    const int32_t h = 330;
    std::vector<QRect> cells;
    for (const int32_t id : {1, 2, 3, 4, 6, 8}) {
        int32_t height = 0;
        int32_t width = 0;
        int32_t top = 0;
        int32_t left = 0;
        viewer->CornerIconRect(w, h, id, 0, height, width, top, left);
        // One larger each way, so that the cell also covers the pixels at left + width and top +
        // height.
        cells.emplace_back(left, top, width + 1, height + 1);
    }
    // Where the letter stands by itself, an icon is.
    const QRect home(w - 16, h / 2 - 12, 12, 12);
    // Guards the set-up: if no icon reached the letter's normal place, rows 153 to 164 here, the
    // letter would have no reason to move and the checks below would prove nothing.
    ASSERT_TRUE(std::any_of(cells.begin(), cells.end(), [&](const QRect& cell) { return cell.intersects(home); }));

    const QImage picture = warnings(w, h);
    picture.save(QString::fromStdString(devodirtest::ReviewPicturePath("orientation-letters-clear-of-icons.png")));
    // The letter with its shadow: all that is not background at the edge.
    QRect right;
    // Takes every pixel that is not background, so the letter's shadow has to clear the icons too.
    // This works because the step paints the letters but not the icons, which would otherwise be
    // found as well.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = w - 40; x < w; ++x)
            if (picture.pixelColor(x, y) != WarningBackground)
                right |= QRect(x, y, 1, 1);
    ASSERT_FALSE(right.isNull());
    for (const QRect& cell : cells)
        EXPECT_FALSE(cell.intersects(right))
            << "right letter " << right.top() << ".." << right.bottom() << " over the icon cell " << cell.top()
            << ".." << cell.bottom();
    EXPECT_NEAR(right.right(), w - 5, 3);

    // Without the icons the letter keeps its place.
    viewer->SwitchButtonsOn = false;
    // With the buttons off the letter returns to the baseline at H/2 = 165. The move above was
    // therefore due to the icons, not to the large font.
    const QRect alone = boundsOf(warnings(w, h), WarningTextColour, QRect(w - 40, 0, 40, h));
    EXPECT_LE(alone.bottom(), h / 2 - 1);
    EXPECT_GE(alone.bottom(), h / 2 - 8);
}

struct WarningTurnCase {
    const char* name;
    // New contents of Orientation[1] to [8]; an unturned image holds 1 to 8 in order. The combined
    // cases read the second step through the first: in Plus90ThenReverse slot 1 takes slot 7,
    // which Plus90 has filled with 5.
    int16_t slots[8];
};

class TurnedLetters : public OrientationLetters, public ::testing::WithParamInterface<WarningTurnCase> {};

TEST_P(TurnedLetters, MoveWithThePicture)
{
    const WarningTurnCase& c = GetParam();
    // Must be painted before the slots change; the last check compares against it.
    const QImage plain = warnings();
    std::copy(c.slots, c.slots + 8, change(1).Orientation + 1);
    const QImage turned = warnings();
    turned.save(QString::fromStdString(devodirtest::ReviewPicturePath(std::string("letters-") + c.name + ".png")));

    // The same picture as the moved labels painted on an unturned image.
    char moved[64];
    // Works on a copy, and while the slots are still turned, since the swap depends on them. Only
    // after that are the labels replaced and the slots reset to 1 to 8; otherwise the letters
    // would be moved twice or not at all.
    std::memcpy(moved, change(1).OrientationLabels, sizeof moved);
    TFORM_MAIN::SwapOrientationLetters(change(1), moved);
    // If the swap changed nothing, the comparison of pictures would only show that two unmoved
    // paints are alike.
    EXPECT_NE(std::memcmp(moved, change(1).OrientationLabels, sizeof moved), 0);
    std::memcpy(change(1).OrientationLabels, moved, sizeof moved);
    for (int16_t s = 1; s <= 8; ++s)
        change(1).Orientation[s] = s;
    EXPECT_EQ(turned, warnings());
    EXPECT_NE(turned, plain);
}

INSTANTIATE_TEST_SUITE_P(Turns, TurnedLetters,
                         ::testing::Values(WarningTurnCase{"Plus90", {7, 8, 1, 2, 3, 4, 5, 6}},
                                           WarningTurnCase{"Plus180", {5, 6, 7, 8, 1, 2, 3, 4}},
                                           WarningTurnCase{"Minus90", {3, 4, 5, 6, 7, 8, 1, 2}},
                                           WarningTurnCase{"Reverse", {7, 6, 5, 4, 3, 2, 1, 8}},
                                           WarningTurnCase{"Flip", {3, 2, 1, 8, 7, 6, 5, 4}},
                                           WarningTurnCase{"Plus90ThenReverse", {5, 4, 3, 2, 1, 8, 7, 6}},
                                           WarningTurnCase{"Plus90ThenFlip", {1, 8, 7, 6, 5, 4, 3, 2}}),
                         [](const ::testing::TestParamInfo<WarningTurnCase>& info) { return std::string(info.param.name); });

// ---- cursor mark and frame-of-reference warning -----------------------------------

class CursorMark : public TileWarnings
{
protected:
    CursorMark()
    {
        // Records the position instead of drawing a cursor. Pictures painted by this fixture
        // therefore hold no cursor pixels, and can be compared with a blank tile or with the
        // warning text alone.
        viewer->Draw3DCursorCall = [this](HDC, int32_t x, int32_t y) { marks.emplace_back(x, y); };
        DataChange& c = change(1);
        c.CursorMarkShown = true;
        c.CursorMarkSeries = Slot;
        c.CursorMarkImage = 2;
    }
    TFORM_MAIN::TilePaint geometry(RECT unclipped)
    {
        TFORM_MAIN::TilePaint paint;
        paint.Unclipped = unclipped;
        return paint;
    }
    std::vector<std::pair<int32_t, int32_t>> marks;
};

TEST_F(CursorMark, CountsFromTheUnclippedPictureOrigin)
{
    // A position of -1 in one direction alone is still valid. The mark is the picture's origin
    // plus the position: -120 - 1 = -121 and -40 + 10 = -30. Counting from the visible corner at
    // (0, 0) would give (-1, 10).
    change(1).CursorMarkX = -1;
    change(1).CursorMarkY = 10;
    // The picture starts left of and above the tile (panned, larger than it).
    TFORM_MAIN::TilePaint paint = geometry(RECT{-120, -40, 500, 600});
    run(&TFORM_MAIN::PaintTileMarks, 400, 300, &paint);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0], std::make_pair(-121, -30));

    marks.clear();
    paint = geometry(RECT{30, 20, 370, 280});
    run(&TFORM_MAIN::PaintTileMarks, 400, 300, &paint);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0], std::make_pair(29, 30));
}

TEST_F(CursorMark, NoneWithoutAPositionOrWhenNotShown)
{
    // Only -1 in both directions means no position. The second run has a valid one, (5, -1), so
    // there the switched-off mark alone keeps the list empty.
    change(1).CursorMarkX = -1;
    change(1).CursorMarkY = -1;
    TFORM_MAIN::TilePaint paint = geometry(RECT{0, 0, 400, 300});
    run(&TFORM_MAIN::PaintTileMarks, 400, 300, &paint);
    change(1).CursorMarkX = 5;
    change(1).CursorMarkShown = false;
    run(&TFORM_MAIN::PaintTileMarks, 400, 300, &paint);
    EXPECT_TRUE(marks.empty());
}

TEST_F(CursorMark, MarkFromAnotherFrameOfReferenceRaisesTheWarning)
{
    // The settings file's defaults.
    ScopedGlobal<bool> shortForm{FrameOfRefShort, true};
    ScopedGlobal<TQVString> shortText{FrameOfRefShortString, "!= FrameRefUID"};
    change(1).CursorMarkX = 50;
    change(1).CursorMarkY = 50;
    TFORM_MAIN::TilePaint paint = geometry(RECT{0, 0, 400, 300});
    const QImage same = run(&TFORM_MAIN::PaintTileMarks, 400, 300, &paint);
    EXPECT_FALSE(paint.FrameOfReferenceMismatch);
    EXPECT_EQ(same, tile(400, 300));

    // The mark comes from image 2, so changing that image's UID makes the two frames differ while
    // image 1 stays as it was.
    change(2).FrameOfReferenceUID = "9.9.9";
    const QImage other = run(&TFORM_MAIN::PaintTileMarks, 400, 300, &paint);
    other.save(QString::fromStdString(devodirtest::ReviewPicturePath("frame-of-reference.png")));
    EXPECT_TRUE(paint.FrameOfReferenceMismatch);
    EXPECT_EQ(other, expectedTopLine("!= FrameRefUID", ActiveColorSet[10], 400, 300));

    ScopedGlobal<bool> strict{FrameOfRefStrict, true};
    // The paint still carries true from the run before; run() overwrites it, so the false is a
    // result of the strict setting.
    run(&TFORM_MAIN::PaintTileMarks, 400, 300, &paint);
    EXPECT_FALSE(paint.FrameOfReferenceMismatch);
}

TEST_F(CursorMark, LongWarningUsesTheTextTable)
{
    // The global table is exchanged for the real one and put back before the first check. Both
    // texts are copied out before that, as they are needed for the checks afterwards.
    auto saved = std::move(TextTable);
    TextTable = std::make_unique<QVLanguage>("Deutsch",
                                             (devodirtest::dataFolder() / "program" / "qvlanguage.dat").string());
    ScopedGlobal<bool> longForm{FrameOfRefShort, false};
    change(1).CursorMarkX = 50;
    change(1).CursorMarkY = 50;
    change(2).FrameOfReferenceUID = "9.9.9";
    TFORM_MAIN::TilePaint paint = geometry(RECT{0, 0, 400, 300});
    const QImage picture = run(&TFORM_MAIN::PaintTileMarks, 800, 300, &paint);
    picture.save(QString::fromStdString(devodirtest::ReviewPicturePath("frame-of-reference-long.png")));
    const TQVString line1 = GetUiText(1150);
    const TQVString line2 = GetUiText(1152);
    TextTable = std::move(saved);
    EXPECT_NE(line1.find("Frame of Reference"), std::string::npos);
    EXPECT_FALSE(line2.empty());
    const int32_t h = viewer->TextHeightInFont(line1, nullptr);
    EXPECT_GT(countWarningColour(picture, ActiveControls, QRect(0, h + 6, 800, h)), 10);
    EXPECT_GT(countWarningColour(picture, ActiveControls, QRect(0, 2 * h + 6, 800, h)), 10);
}

// ---- loading pie -------------------------------------------------------------------

class TileLoadingPie : public TileWarnings
{
protected:
    // Ten images without a data handle: the series is being loaded and nothing has arrived yet.
    // Each image given a handle adds a tenth of the disc.
    TileLoadingPie()
    {
        makeImages(10, 16, 16);
        for (int32_t i = 1; i <= 10; ++i)
            store.SetHDO(Slot, i, nullptr, true);
        viewer->Loading = true;
    }
    void inMemory(int32_t count)
    {
        // The handle only has to exist, as the pie counts images in memory and does not look at
        // their pixels. The block is therefore small and left unfilled.
        for (int32_t i = 1; i <= count; ++i)
            store.SetHDO(Slot, i, GlobalAlloc(0, 16), true);
    }
    QImage pie() { return run(&TFORM_MAIN::PaintTileMarks, 200, 200); }
    // The pixel at `degrees` clockwise from 12 o'clock, 8 pixels from the
    // disc's centre.
    static QColor at(const QImage& picture, double degrees)
    {
        // The disc covers pixels 20 to 43, so its centre is 31.5. Sine for x and minus cosine for
        // y run clockwise from the top, because y grows downwards: 0 degrees gives pixel (32, 24).
        const double a = degrees * M_PI / 180.0;
        return picture.pixelColor(static_cast<int32_t>(std::lround(31.5 + 8 * std::sin(a))),
                                  static_cast<int32_t>(std::lround(31.5 - 8 * std::cos(a))));
    }
};

TEST_F(TileLoadingPie, WedgeRunsClockwiseFromTwelveOverTheShareInMemory)
{
    inMemory(4);
    const QImage picture = pie();
    picture.save(QString::fromStdString(devodirtest::ReviewPicturePath("loading-pie-40.png")));
    // 4 of 10 images make 40 % of 360, or 144 degrees. 130 lies still inside the wedge and 160
    // outside, while 216 and 350 would be lit by a wedge drawn the other way round.
    for (const double d : {10.0, 72.0, 130.0})
        EXPECT_EQ(at(picture, d), ActiveControls) << d;
    for (const double d : {160.0, 216.0, 350.0})
        EXPECT_EQ(at(picture, d), QColor(0, 0, 0)) << d;
    // The disc lies inside (20, 20, 44, 44).
    EXPECT_EQ(picture.pixelColor(18, 32), WarningBackground);
    EXPECT_EQ(picture.pixelColor(45, 32), WarningBackground);
    EXPECT_NE(picture.pixelColor(21, 32), WarningBackground);
}

struct ShareCase {
    const char* name;
    int32_t records;
    int32_t expected;
    int32_t inMemory;
    float share;
};

class LoadingShare : public TileLoadingPie, public ::testing::WithParamInterface<ShareCase> {};

TEST_P(LoadingShare, CountsAgainstTheExpectedImages)
{
    const ShareCase& c = GetParam();
    inMemory(c.inMemory);
    // A record of its own supplies the counts, while the handles are looked up in the store
    // through the slot. Both numbers can thus be varied without rebuilding the ten images.
    SerieBilder record;
    record.ImageCount = c.records;
    TItemData item(nullptr);
    item.SetImageTotal(c.expected);
    record.ItemData = c.expected > 0 ? &item : nullptr;
    EXPECT_FLOAT_EQ(viewer->LoadingPieShare(Slot, record), c.share);
}

// HalfTheRecords would give 100 and MoreRecordsThanExpected about 83 if the records were the
// divisor instead of the expected total. Only without item data do the records count: 3 of 10 give
// 30.
INSTANTIATE_TEST_SUITE_P(
    Shares, LoadingShare,
    ::testing::Values(ShareCase{"AllRecordsFourInMemory", 10, 10, 4, 40.0f},
                      ShareCase{"HalfTheRecords", 5, 10, 5, 50.0f},
                      ShareCase{"MoreRecordsThanExpected", 12, 10, 10, 100.0f},
                      ShareCase{"NoItemDataCountsTheRecords", 10, 0, 3, 30.0f},
                      ShareCase{"NothingInMemory", 10, 10, 0, 0.0f}),
    [](const ::testing::TestParamInfo<ShareCase>& info) { return std::string(info.param.name); });

TEST_F(TileLoadingPie, FullShareIsAWholeDiscAndNoShareAnEmptyOne)
{
    // At 100 % and at 0 % the two edges of the wedge fall on the same line, so the angles alone
    // cannot tell a full disc from an empty one. Both ends are tested for that reason.
    inMemory(10);
    const QImage full = pie();
    for (const double d : {10.0, 100.0, 190.0, 280.0, 350.0})
        EXPECT_EQ(at(full, d), ActiveControls) << d;
    store.GetSerieBilder(Slot)->ImageCount = 10;
    for (int32_t i = 1; i <= 10; ++i)
        store.SetHDO(Slot, i, nullptr, true);
    const QImage empty = pie();
    for (const double d : {10.0, 100.0, 190.0, 280.0, 350.0})
        EXPECT_EQ(at(empty, d), QColor(0, 0, 0)) << d;
}

TEST_F(TileLoadingPie, NotWhileIdleOrForASingleImage)
{
    inMemory(4);
    viewer->Loading = false;
    EXPECT_EQ(pie(), tile(200, 200));
    // Loading is on again, so in the second half only the image count of 1 keeps the pie away.
    viewer->Loading = true;
    store.GetSerieBilder(Slot)->ImageCount = 1;
    EXPECT_EQ(pie(), tile(200, 200));
}

// ---- window start mark -------------------------------------------------------------

TEST_F(TileWarnings, WindowStartMarkRingsTheStartPointOfTheDragOnThatImage)
{
    ScopedGlobal<bool> show{ShowCWStartPoint, true};
    viewer->WindowDrag = true;
    viewer->DragStartX = 100;
    viewer->DragStartY = 80;
    viewer->WindowDragSeries = Slot;
    viewer->WindowDragImage = 1;
    const QImage picture = run(&TFORM_MAIN::PaintTileMarks, 200, 200);
    picture.save(QString::fromStdString(devodirtest::ReviewPicturePath("window-start.png")));
    // Read from the start point (100, 80) outwards: black at 2 pixels, the text colour at 8, black
    // again at 15 and untouched background at 17.
    EXPECT_EQ(picture.pixelColor(108, 80), WarningTextColour);   // inside the big ring
    EXPECT_EQ(picture.pixelColor(100 - 15, 80), QColor(0, 0, 0));
    EXPECT_EQ(picture.pixelColor(100 + 17, 80), WarningBackground);
    EXPECT_EQ(picture.pixelColor(100, 80 - 2), QColor(0, 0, 0));   // the ring of radius 2

    viewer->WindowDragImage = 2;
    EXPECT_EQ(run(&TFORM_MAIN::PaintTileMarks, 200, 200), tile(200, 200));
    // Goes back to the image of the drag first, so that the magnifier alone is what removes the
    // mark in the last check.
    viewer->WindowDragImage = 1;
    viewer->MagnifierDrag = true;
    EXPECT_EQ(run(&TFORM_MAIN::PaintTileMarks, 200, 200), tile(200, 200));
}

// ---- order of the late steps -------------------------------------------------------

TEST_F(TileWarnings, LateStepsDrawPieThenColourBarThenStartMark)
{
    // The pie (20..44), the colour bar (from x 20, rows 20..23 on a tile 40
    // high) and the start ring all cover (30, 22): the last one drawn shows.
    ScopedGlobal<bool> show{ShowCWStartPoint, true};
    // All three new images are in memory, so the disc is full. The pixel (30, 30) lies at about
    // 315 degrees and would stay black if the last eighth were missing.
    makeImages(3, 16, 16);
    viewer->Loading = true;
    viewer->PaletteBarOn = true;
    ASSERT_EQ(TFORM_MAIN::ColourBarGeometryFor(40).Y0, 22);
    const QImage pieAndBar = run(&TFORM_MAIN::PaintTileMarks, 200, 40);
    EXPECT_EQ(pieAndBar.pixelColor(30, 30), ActiveControls);     // the pie alone
    EXPECT_EQ(pieAndBar.pixelColor(30, 22), QColor(0, 0, 0));   // the bar over it
    viewer->WindowDrag = true;
    viewer->DragStartX = 30;
    viewer->DragStartY = 22;
    viewer->WindowDragSeries = Slot;
    viewer->WindowDragImage = 1;
    const QImage all = run(&TFORM_MAIN::PaintTileMarks, 200, 40);
    all.save(QString::fromStdString(devodirtest::ReviewPicturePath("late-order.png")));
    EXPECT_EQ(all.pixelColor(30 + 8, 22), WarningTextColour);           // the ring over both
    // 8 left of and 8 below the start point is about 11 pixels away, still within the coloured
    // band of the ring, and at a place where the pie alone had shown before.
    EXPECT_EQ(all.pixelColor(30 - 8, 30), WarningTextColour);
}

TEST_F(TileWarnings, StepsOfThePaintRunInTheirOrder)
{
    // Through the whole paint: the frame-of-reference warning (step 9) is
    // written over the non-square warning (step 1), and on a small single
    // tile the histogram's box (step 4) covers the left letter (step 3).
    ScopedGlobal<bool> noCache{UseScrollCache, false};
    ScopedGlobal<bool> shortForm{FrameOfRefShort, true};
    ScopedGlobal<TQVString> shortText{FrameOfRefShortString, "!= FrameRefUID"};
    // Starting each set from its own value changes nothing yet, but has the whole set put back at
    // the end. Single entries can then be overwritten freely below.
    ScopedGlobal<ColorSet> screen{ScreenColorSet, ScreenColorSet};
    ScopedGlobal<ColorSet> active{ActiveColorSet, ActiveColorSet};
    ScreenColorSet[6] = RGB(0, 250, 0);
    ScreenColorSet[8] = RGB(0, 0, 0);
    ScreenColorSet[10] = RGB(250, 0, 250);
    tileSize(200, 150);
    // Texts, ruler and buttons are switched off so that nothing else can cover the pixels
    // compared, and the cursor call is replaced by an empty one for the same reason.
    viewer->OverlayTextOn = false;
    viewer->ScaleOn = false;
    viewer->SwitchButtonsOn = false;
    viewer->OrientationLabelsOn = true;
    std::strcpy(change(1).OrientationLabels + 16, "R");
    viewer->Draw3DCursorCall = [](HDC, int32_t, int32_t) {};
    DataChange& c = change(1);
    c.CursorMarkShown = true;
    c.CursorMarkX = 5;
    c.CursorMarkY = 5;
    c.CursorMarkSeries = Slot;
    c.CursorMarkImage = 2;
    change(2).FrameOfReferenceUID = "9.9.9";
    // Holds the frame-of-reference warning and the left letter only. It is painted before the
    // non-square spacing and the histogram are added, and serves as a map of where those two marks
    // are.
    const QImage alone = paintInto(tile(200, 150), 1);

    c.ColumnSpacing = 0.6f;
    viewer->HistogramOn = true;
    const QImage all = paintInto(tile(200, 150), 1);
    all.save(QString::fromStdString(devodirtest::ReviewPicturePath("step-order.png")));

    int32_t warningPixels = 0;
    int32_t covered = 0;
    // Every warning pixel of the first picture must still show in the second; red text painted
    // later would cover some. The search stops at row 44, above the histogram box that begins at
    // 48.
    for (int32_t y = 0; y < 45; ++y) {
        for (int32_t x = 0; x < 200; ++x) {
            if (alone.pixelColor(x, y) != ActiveControls)
                continue;
            ++warningPixels;
            covered += all.pixelColor(x, y) != ActiveControls ? 1 : 0;
        }
    }
    EXPECT_GT(warningPixels, 10);
    EXPECT_EQ(covered, 0);
    EXPECT_GT(countWarningColour(all, WarningRed), 10);
    // The letter hangs above the baseline 75 at x 3; the box spans y 48 to 104.
    EXPECT_GT(countWarningColour(alone, WarningTextColour, QRect(0, 55, 30, 25)), 0);
    EXPECT_EQ(countWarningColour(all, WarningTextColour, QRect(0, 55, 30, 25)), 0);
}

// ---- histogram ---------------------------------------------------------------------

class Histogram : public TileWarnings
{
protected:
    // A 64 x 64 picture: half of it at 100, a quarter at 50 and a quarter at
    // `low` (below the bins the chart shows unless changed).
    void picture(uint8_t high = 100, uint8_t middle = 50, uint8_t low = 10)
    {
        // The 4096 pixels are split into 2048 of `high` (rows 0 to 31), 1024 of `middle` (32 to
        // 47) and 1024 of `low` (48 to 63). The chart's bar heights follow from these shares.
        L_InitBitmap(&bitmap, sizeof(BITMAPHANDLE), 64, 64, 8);
        L_AllocateBitmap(&bitmap, 1);
        std::vector<uint8_t> row(64);
        for (int32_t r = 0; r < 64; ++r) {
            std::fill(row.begin(), row.end(), r < 32 ? high : (r < 48 ? middle : low));
            L_PutBitmapRow(&bitmap, row.data(), r, 64);
        }
    }
    ~Histogram() override { L_FreeBitmap(&bitmap); }
    QImage chart(int32_t w, int32_t h)
    {
        // run() copies the bitmap and the switch into the paint it builds. The bitmap stays with
        // the fixture, whose destructor frees it.
        TFORM_MAIN::TilePaint paint;
        paint.Bitmap = &bitmap;
        paint.ShowHistogram = true;
        paint.Unclipped = RECT{0, 0, w, h};
        return run(&TFORM_MAIN::PaintHistogram, w, h, &paint);
    }
    BITMAPHANDLE bitmap{};
};

TEST_F(Histogram, BarsScaleToTheFullestBinInsideTheBox)
{
    picture();
    // The chart is centred: (600 - 256) / 2 = 172 is the place of bin 0, so bin 100 stands at 272,
    // bin 50 at 222 and bin 10 at 182, left of the frame at 190.
    const QImage c = chart(600, 400);
    c.save(QString::fromStdString(devodirtest::ReviewPicturePath("histogram.png")));
    const QColor black(0, 0, 0);
    const QColor white(255, 255, 255);
    // Bin 100 is the fullest: 50 pixels up from the baseline 350, at x 272
    // and 3 pixels wide.
    for (const int32_t x : {271, 272, 273}) {
        EXPECT_EQ(c.pixelColor(x, 349), black) << x;
        EXPECT_EQ(c.pixelColor(x, 301), black) << x;
        EXPECT_EQ(c.pixelColor(x, 300), white) << x;
    }
    // Bin 50 has half as many: 25 pixels.
    EXPECT_EQ(c.pixelColor(222, 326), black);
    EXPECT_EQ(c.pixelColor(222, 324), white);
    // Empty bins leave the box white; bin 10 lies outside the chart.
    EXPECT_EQ(c.pixelColor(300, 340), white);
    EXPECT_EQ(c.pixelColor(182, 340), WarningBackground);
    // The grey frame (190, 298, 390, 354).
    const QColor grey(128, 128, 128);
    // Either of two neighbouring pixels may be grey, so the test fixes the frame's place but not
    // on which side of the edge its line falls.
    EXPECT_TRUE(c.pixelColor(190, 320) == grey || c.pixelColor(189, 320) == grey);
    EXPECT_TRUE(c.pixelColor(300, 298) == grey || c.pixelColor(300, 297) == grey);
    EXPECT_TRUE(c.pixelColor(388, 320) == grey || c.pixelColor(389, 320) == grey);
    EXPECT_TRUE(c.pixelColor(300, 352) == grey || c.pixelColor(300, 353) == grey);
    EXPECT_EQ(c.pixelColor(186, 320), WarningBackground);
    EXPECT_EQ(c.pixelColor(300, 294), WarningBackground);
    EXPECT_EQ(c.pixelColor(300, 356), WarningBackground);
    EXPECT_EQ(c.pixelColor(392, 320), WarningBackground);
}

TEST_F(Histogram, NarrowTileCutsTheChartAtTheLeft)
{
    picture();
    const QImage c = chart(200, 400);
    // x0 = (200 - 256) / 2 = -28: bin 100 at x 72, bin 50 at x 22.
    EXPECT_EQ(c.pixelColor(72, 340), QColor(0, 0, 0));
    EXPECT_EQ(c.pixelColor(22, 340), QColor(0, 0, 0));
    EXPECT_EQ(c.pixelColor(47, 340), QColor(255, 255, 255));
}

TEST_F(Histogram, BinsOutsideTheChartDrawNoBars)
{
    // Values 5 and 10 lie left of the box, and 230 at x = 172 + 230 = 402 lies right of it. The
    // fullest bin is thus itself outside, and still no black bar may appear.
    picture(10, 5, 230);
    EXPECT_EQ(countWarningColour(chart(600, 400), QColor(0, 0, 0)), 0);
}

TEST_F(Histogram, OnlyWhenSwitchedOn)
{
    picture();
    TFORM_MAIN::TilePaint paint;
    paint.Bitmap = &bitmap;
    // The bitmap is there and only the switch is missing, so the blank tile is due to the switch.
    EXPECT_EQ(run(&TFORM_MAIN::PaintHistogram, 600, 400, &paint), tile(600, 400));
}

// ---- colour bar --------------------------------------------------------------------

struct BarCase {
    int32_t h;
    int32_t y0;
    int32_t length;
    float step;
};

// The geometry is a static calculation from the height, so no viewer, store or tile is needed.
class ColourBarGeometry : public ::testing::TestWithParam<BarCase> {};

TEST_P(ColourBarGeometry, FollowsTheTileHeight)
{
    const BarCase& c = GetParam();
    const TFORM_MAIN::ColourBarGeometry g = TFORM_MAIN::ColourBarGeometryFor(c.h);
    EXPECT_EQ(g.Y0, c.y0);
    EXPECT_EQ(g.Length, c.length);
    EXPECT_FLOAT_EQ(g.Step, c.step);
}

// The heights cover the free range, the cap of 256 rows and the floor of one row. The floor
// matters even for a height of 0, as the step is 256 / length and would otherwise divide by zero.
INSTANTIATE_TEST_SUITE_P(Heights, ColourBarGeometry,
                         ::testing::Values(BarCase{400, 220, 120, 256.0f / 120.0f}, BarCase{1000, 550, 256, 1.0f},
                                           BarCase{100, 55, 1, 256.0f}, BarCase{0, 0, 1, 256.0f}));

class ColourBar : public Histogram
{
protected:
    QImage bar(int32_t h)
    {
        picture();
        RGBQUAD entries[256];
        // RGBQUAD begins with blue and PALETTEENTRY with red. The two palettes are made different
        // at every index, so a bar column that reads the wrong one cannot match.
        for (int32_t i = 0; i < 256; ++i)
            entries[i] = RGBQUAD{static_cast<uint8_t>(255 - i), 0, static_cast<uint8_t>(i), 0};
        L_PutBitmapColors(&bitmap, 0, 256, entries);
        std::unique_ptr<GdiPalette> palette = CreatePalette(0x300, 256);
        std::vector<PALETTEENTRY> paletteEntries(256);
        for (int32_t i = 0; i < 256; ++i)
            paletteEntries[static_cast<size_t>(i)] = PALETTEENTRY{0, static_cast<uint8_t>(i), 255, 0};
        SetPaletteEntries(palette.get(), 0, 256, paletteEntries.data());

        QImage picture = tile(200, h);
        DeviceContext dc(&picture);
        // The palette must be selected into the very context that is painted. run() makes its own
        // context inside, so the step is called directly here.
        SelectPalette(&dc, palette.get(), false);
        TFORM_MAIN::TilePaint paint;
        paint.Dc = &dc;
        paint.Series = Slot;
        paint.Image = 1;
        paint.W = 200;
        paint.H = h;
        paint.Bitmap = &bitmap;
        viewer->PaintColourBar(paint);
        return picture;
    }
    // Paint palette entry i: (0, i, 255); bitmap entry i: (i, 0, 255 - i).
    static QColor paintColour(int32_t i) { return QColor(0, i, 255); }
    static QColor bitmapColour(int32_t i) { return QColor(i, 0, 255 - i); }
};

TEST_F(ColourBar, RowsStepThroughBothPalettes)
{
    for (const int32_t h : {400, 1000}) {
        const QImage picture = bar(h);
        picture.save(
            QString::fromStdString(devodirtest::ReviewPicturePath("colour-bar-" + std::to_string(h) + ".png")));
        const TFORM_MAIN::ColourBarGeometry g = TFORM_MAIN::ColourBarGeometryFor(h);
        // Notes which entry each row shows in the end. At height 400 the step is 2.13 and i
        // advances by 2, so 128 entries fall on 120 rows and a later one overwrites: entries 0 and
        // 2 both land on row 0, which shows 2. Rows left at -1 are not checked.
        std::vector<int32_t> rowEntry(300, -1);
        const int32_t advance = static_cast<int32_t>(g.Step);
        int32_t rows = 0;
        for (int32_t i = 0; i < 256; i += advance, ++rows)
            rowEntry[static_cast<size_t>(static_cast<int32_t>(static_cast<float>(i) / g.Step))] = i;
        EXPECT_EQ(rows, h == 400 ? 128 : 256);
        for (int32_t r = 0; r < 300; ++r) {
            const int32_t i = rowEntry[static_cast<size_t>(r)];
            if (i < 0)
                continue;
            EXPECT_EQ(picture.pixelColor(28, g.Y0 + r), paintColour(i)) << h << " " << i;
            EXPECT_EQ(picture.pixelColor(43, g.Y0 + r), bitmapColour(i)) << h << " " << i;
        }
    }
}

TEST_F(ColourBar, ShortTileShowsEntryZeroOnly)
{
    // At height 100 the step is 256, so the loop over the entries ends after entry 0 and the bar
    // is a single row at 55.
    const QImage picture = bar(100);
    EXPECT_EQ(picture.pixelColor(28, 55), paintColour(0));
    EXPECT_EQ(picture.pixelColor(43, 55), bitmapColour(0));
    // Below it only the frame (rows 56 and 57).
    for (int32_t y = 58; y < 100; ++y)
        EXPECT_EQ(picture.pixelColor(28, y), WarningBackground) << y;
}

TEST_F(TileWarnings, ColourBarNeitherOnAPlainPictureNorOnADragPicture)
{
    viewer->PaletteBarOn = true;
    // Shows that the bar does appear in this set-up; the two blank tiles that follow would mean
    // nothing without it.
    EXPECT_NE(run(&TFORM_MAIN::PaintTileMarks, 200, 400), tile(200, 400));
    viewer->ScoutInsetSuppressed = true;
    EXPECT_EQ(run(&TFORM_MAIN::PaintTileMarks, 200, 400), tile(200, 400));
    viewer->ScoutInsetSuppressed = false;
    TFORM_MAIN::TilePaint dragPicture;
    // The mode reaches the step because run() copies it from this paint. The other suppressing
    // flag has been cleared before, so the mode decides alone.
    dragPicture.Mode = -2;
    EXPECT_EQ(run(&TFORM_MAIN::PaintTileMarks, 200, 400, &dragPicture), tile(200, 400));
}

} // namespace
