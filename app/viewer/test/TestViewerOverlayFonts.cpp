// The overlay font rule, line heights, print font scale, smoothing filter
// choice, the predicates about the image, the viewer palette and the mirrored
// gradient.

#include "ViewerTestSupport.h"

#include "ControllerGlobals.h"
#include "GdiDrawing.h"
#include "OverlayLayout.h"
#include "SettingsGlobals.h"

#include <cstring>

using namespace viewertest;

namespace {

// strncpy fills the rest of the copied range with zeros, so a shorter name leaves nothing of a
// longer one behind. The last byte of FontName is not written here, so a name that fills the range
// relies on that byte already being zero.
void setLayout(OverlayLayout& layout, const char* font, int32_t points)
{
    std::strncpy(layout.FontName, font, sizeof(layout.FontName) - 1);
    layout.FontSize = points;
}

// Image 1 of slot 2 carries both layouts at the same 10 points but in different families, so the
// font name a test gets back tells which layout was read.
class OverlayFonts : public ::testing::Test
{
protected:
    OverlayFonts()
    {
        store.loadSeries(2, 3);
        DataChange* change = store.store.GetDataChange(2, 1);
        change->ScreenOverlay = std::make_unique<OverlayLayout>();
        change->PrintOverlay = std::make_unique<OverlayLayout>();
        setLayout(*change->ScreenOverlay, "DejaVu Sans", 10);
        setLayout(*change->PrintOverlay, "DejaVu Serif", 10);
    }

    // Members are built in this order and destroyed in reverse. The resolution is therefore in
    // place before the store and the viewer exist, and the store outlives the viewer that is built
    // on it.
    ScopedGlobal<int32_t> dpi{ScreenPixelsPerInchY, 96};
    StoreScope store;
    ViewerInFrame v{50, 0, 400, 300, store};
};

TEST_F(OverlayFonts, ScreenFontFollowsPointsAndResolution)
{
    QImage tile(300, 200, QImage::Format_RGB32);
    DeviceContext dc(&tile);
    TQVString name;
    int32_t height = 0;
    v.viewer->GetOverlayFont(&dc, 2, 1, name, height);
    EXPECT_EQ(name, "DejaVu Sans");
    // 10 points at 96 pixels per inch are 10 * 96 / 72 = 13.3 pixels, rounded to 13. The minus
    // sign is GDI's way of asking for a character height instead of a cell height.
    EXPECT_EQ(height, -13);
}

TEST_F(OverlayFonts, ThumbnailTileAndThumbnailFlagUseMinus8)
{
    QImage thumb(216, 216, QImage::Format_RGB32);
    DeviceContext dc(&thumb);
    TQVString name;
    int32_t height = 0;
    v.viewer->GetOverlayFont(&dc, 2, 1, name, height);
    EXPECT_EQ(height, -8);
    EXPECT_EQ(name, "DejaVu Sans");

    QImage tile(300, 200, QImage::Format_RGB32);
    DeviceContext other(&tile);
    // By its size this 300 x 200 tile would get -13, so the -8 below can come only from the flag.
    v.viewer->ThumbnailFonts = true;
    v.viewer->GetOverlayFont(&other, 2, 1, name, height);
    EXPECT_EQ(height, -8);
}

// Only a tile of exactly the thumbnail's 216 x 216 pixels takes the small
// font; a tile as high or as wide but larger in the other direction is a
// viewer tile and keeps the screen font.
TEST_F(OverlayFonts, OnlyASurfaceOfTheThumbnailsSizeTakesTheSmallFont)
{
    // The last two cases miss the thumbnail's size by a single pixel, one below and one above, so
    // a comparison by "at most" or "at least" would fail here.
    const struct {
        int32_t width, height, expected;
    } cases[] = {{216, 216, -8}, {300, 216, -13}, {216, 300, -13}, {215, 216, -13}, {216, 217, -13}};
    for (const auto& c : cases) {
        QImage tile(c.width, c.height, QImage::Format_RGB32);
        DeviceContext dc(&tile);
        TQVString name;
        int32_t height = 0;
        v.viewer->GetOverlayFont(&dc, 2, 1, name, height);
        EXPECT_EQ(height, c.expected) << c.width << " x " << c.height;
        EXPECT_EQ(name, "DejaVu Sans") << c.width << " x " << c.height;
    }
}

TEST_F(OverlayFonts, PrintViewportUsesThePrintLayoutAndHeight)
{
    v.viewer->PrintViewport = true;
    store.store.GetDataChange(2, 1)->PrintValue = 600;
    v.viewer->SetPrintFontScale(2, 1);
    EXPECT_EQ(v.viewer->PrintTextHeight, 50);
    // A PrintValue of zero still has to give a usable height. The second call must also overwrite
    // the 50 left by the first.
    store.store.GetDataChange(2, 1)->PrintValue = 0;
    v.viewer->SetPrintFontScale(2, 1);
    EXPECT_EQ(v.viewer->PrintTextHeight, 25);

    TQVString name;
    int32_t height = 0;
    // No surface is needed for a print viewport. The expected 25 is what the last
    // SetPrintFontScale call left in PrintTextHeight, so this check depends on the order of the
    // calls above.
    v.viewer->GetOverlayFont(nullptr, 2, 1, name, height);
    EXPECT_EQ(name, "DejaVu Serif");
    EXPECT_EQ(height, 25);
}

TEST_F(OverlayFonts, PrintScaleOnlyOnALoadedPrintViewport)
{
    // 7 is a marker: the print scale test gets 50 and 25 from this image, so a write that should
    // not happen would show.
    v.viewer->PrintTextHeight = 7;
    v.viewer->SetPrintFontScale(2, 1);   // not a print viewport
    EXPECT_EQ(v.viewer->PrintTextHeight, 7);
    // With the flag set, only the image that is not loaded can stop the second call.
    v.viewer->PrintViewport = true;
    v.viewer->SetPrintFontScale(2, 9);   // image not loaded
    EXPECT_EQ(v.viewer->PrintTextHeight, 7);
}

TEST_F(OverlayFonts, ImageNotLoadedGivesArial24AndLineHeight12)
{
    TQVString name;
    int32_t height = 0;
    v.viewer->GetOverlayFont(nullptr, 2, 7, name, height);
    EXPECT_EQ(name, "Arial");
    EXPECT_EQ(height, 24);
    // The fallback is a fixed value, not derived from the fallback font: a text height of 24 would
    // give a line height of 26.
    EXPECT_EQ(v.viewer->GetOverlayLineHeight(nullptr, 40, 1), 12);
}

TEST(OverlayLineHeight, TextHeightPlusTwoRoundedUpToEven)
{
    // 13 + 2 = 15 goes up to 16, while 14 + 2 = 16 is even already and stays.
    EXPECT_EQ(TFORM_MAIN::LineHeightFromTextHeight(13), 16);
    EXPECT_EQ(TFORM_MAIN::LineHeightFromTextHeight(14), 16);
    EXPECT_EQ(TFORM_MAIN::LineHeightFromTextHeight(0), 2);
}

TEST_F(OverlayFonts, MeasuredLineHeightIsTheFontsAqHeightRounded)
{
    // This font must be the same as the one MeasureLineHeight makes for -13 and this name,
    // otherwise the two heights compared below need not agree.
    const auto font = CreateFont(-13, 0, 0, 0, 100, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                 6, DEFAULT_PITCH | FF_DONTCARE, "DejaVu Sans");
    const int32_t aq = v.viewer->TextHeightInFont("Aq", font.get());
    EXPECT_GE(aq, 13);
    EXPECT_LE(aq, 20);
    QImage tile(300, 200, QImage::Format_RGB32);
    DeviceContext dc(&tile);
    const QFont before = dc.State.Font;
    const int32_t line = v.viewer->MeasureLineHeight(&dc, -13, "DejaVu Sans");
    EXPECT_EQ(line, TFORM_MAIN::LineHeightFromTextHeight(aq));
    EXPECT_EQ(line % 2, 0);
    EXPECT_EQ(dc.State.Font, before);   // its own font is deselected again

    // A bigger font measures taller.
    const auto big = CreateFont(-40, 0, 0, 0, 100, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, 6,
                                DEFAULT_PITCH | FF_DONTCARE, "DejaVu Sans");
    EXPECT_GT(v.viewer->TextHeightInFont("Aq", big.get()), aq + 20);
}

TEST_F(OverlayFonts, LineHeightIsMeasuredOncePerCase)
{
    // Paints of earlier tests measured with their own fonts.
    TFORM_MAIN::ForgetOverlayLineHeights();
    QImage tile(300, 200, QImage::Format_RGB32);
    DeviceContext dc(&tile);
    const int32_t first = v.viewer->GetOverlayLineHeight(&dc, 2, 1);
    EXPECT_EQ(first, v.viewer->MeasureLineHeight(&dc, -13, "DejaVu Sans"));
    // A changed font keeps the first measurement.
    setLayout(*store.store.GetDataChange(2, 1)->ScreenOverlay, "DejaVu Sans", 40);
    // 40 points would ask for a font of -53 and measure clearly taller, so an equal result shows
    // that the stored height was returned.
    EXPECT_EQ(v.viewer->GetOverlayLineHeight(&dc, 2, 1), first);
}

struct FilterCase {
    int32_t width, height;
    bool fullQuality;
    int32_t code;
};

// The four settings hold four different codes, so the code returned tells exactly which setting
// was picked.
class SmoothingFilter : public ::testing::TestWithParam<FilterCase>
{
protected:
    ScopedGlobal<int32_t> smallFast{SmoothSmallFast, 2};
    ScopedGlobal<int32_t> smallGood{SmoothSmallGood, 4};
    ScopedGlobal<int32_t> bigFast{SmoothBigFast, 0};
    ScopedGlobal<int32_t> bigGood{SmoothBigGood, 11};
};

TEST_P(SmoothingFilter, LargeFromAThousandPixels)
{
    const FilterCase& c = GetParam();
    EXPECT_EQ(TFORM_MAIN::SmoothingFilterFor(c.width, c.height, c.fullQuality), c.code);
}

// The longer side decides, not the area: 999 x 999 has 998001 pixels and counts as small, while
// 1000 x 800 has only 800000 and counts as large. One side of 1000 is enough, and an empty size
// counts as small.
INSTANTIATE_TEST_SUITE_P(Sizes, SmoothingFilter,
                         ::testing::Values(FilterCase{1000, 800, true, 11}, FilterCase{1000, 800, false, 0},
                                           FilterCase{800, 1000, true, 11}, FilterCase{999, 999, true, 4},
                                           FilterCase{999, 999, false, 2}, FilterCase{0, 0, false, 2}));

TEST(SmoothingFilterName, NamesEveryCodeAndKeineOtherwise)
{
    EXPECT_EQ(TFORM_MAIN::SmoothingFilterName(0), "Keine");
    EXPECT_EQ(TFORM_MAIN::SmoothingFilterName(17), "Bilinear");
    EXPECT_EQ(TFORM_MAIN::SmoothingFilterName(8), "Quadratic B Spline");
    EXPECT_EQ(TFORM_MAIN::SmoothingFilterName(12), "Michell");
    // Codes inside the range can lack a name too, so 3 gets the same answer as the out-of-range
    // -1.
    EXPECT_EQ(TFORM_MAIN::SmoothingFilterName(3), "Keine");
    EXPECT_EQ(TFORM_MAIN::SmoothingFilterName(19), "Keine");
    EXPECT_EQ(TFORM_MAIN::SmoothingFilterName(-1), "Keine");
}

TEST_F(OverlayFonts, ResizeWithSmoothingResizesAndNamesTheFilter)
{
    ScopedGlobal<int32_t> bigGood(SmoothBigGood, 17);
    ScopedGlobal<int32_t> smallGood(SmoothSmallGood, 4);
    tagCtrl* control = store.store.GetControlStruct(2, 1);
    // The filter follows the control's size. Neither the 20 x 10 bitmap nor the 40 x 30 target
    // reaches 1000, so either of them would have led to "Bicubic".
    control->Width = 1000;
    control->Height = 800;
    BITMAPHANDLE bitmap{};
    ASSERT_EQ(L_InitBitmap(&bitmap, sizeof(BITMAPHANDLE), 20, 10, 24), LEAD_SUCCESS);
    ASSERT_EQ(L_AllocateBitmap(&bitmap, 1), LEAD_SUCCESS);
    // The last two arguments are the image and then the slot, the reverse of GetControlStruct(2,
    // 1).
    EXPECT_EQ(v.viewer->ResizeWithSmoothing(&bitmap, true, 40, 30, 1, 2), "Bilinear");
    EXPECT_EQ(bitmap.Width, 40);
    EXPECT_EQ(bitmap.Height, 30);
    control->Width = 999;
    control->Height = 999;
    EXPECT_EQ(v.viewer->ResizeWithSmoothing(&bitmap, true, 10, 10, 1, 2), "Bicubic");
    L_FreeBitmap(&bitmap);
    // Without a bitmap there is nothing to resize, but the filter is still chosen and named from
    // the control's 999 x 999.
    EXPECT_EQ(v.viewer->ResizeWithSmoothing(nullptr, true, 10, 10, 1, 2), "Bicubic");
}

TEST_F(OverlayFonts, ActiveImageAndPixelSpacing)
{
    v.viewer->SeriesSlot = 2;
    EXPECT_FALSE(v.viewer->HasActiveImage());
    // The mark is set on image 3, so looking at the first image alone would not find it.
    store.store.GetDataChange(2, 3)->ActiveImage = true;
    EXPECT_TRUE(v.viewer->HasActiveImage());
    v.viewer->SeriesSlot = 999;
    EXPECT_FALSE(v.viewer->HasActiveImage());

    DataChange* change = store.store.GetDataChange(2, 1);
    // One spacing alone does not count; both must be set before the image has a pixel spacing.
    change->RowSpacing = 0.5f;
    EXPECT_FALSE(v.viewer->HasPixelSpacing(2, 1));
    change->ColumnSpacing = 0.5f;
    EXPECT_TRUE(v.viewer->HasPixelSpacing(2, 1));
    EXPECT_FALSE(v.viewer->HasPixelSpacing(2, 9));
}

// ---- the mirrored gradient -------------------------------------------------

TEST(MirroredGradient, HeightSevenPaintsRowsZeroToFive)
{
    viewertest::application();
    // The odd height matters: 7 / 2 gives halves of 3 rows, so 6 rows are painted and one is left
    // over.
    QImage picture(4, 7, QImage::Format_RGB32);
    picture.fill(QColor(1, 2, 3));
    {
        // The block ends the device context before the picture's pixels are read.
        DeviceContext dc(&picture);
        ViewerInFrame v(0, 0, 100, 100);
        v.viewer->DrawMirroredGradient(&dc, RECT{0, 0, 4, 7}, RGB(0, 0, 0), RGB(24, 46, 53));
    }
    // h = 3: bands of rows 0, 1, 2 from black towards the colour, rows 3, 4, 5
    // from the colour back; row 6 keeps its pixels.
    auto row = [&](int y) { return picture.pixelColor(2, y); };
    // Row 0 holds bands 0 .. 42, row 1 bands 43 .. 127, row 2 bands 128 ..
    // 213; the last band painted shows.
    const auto channel = [](int from, int to, int i) { return from + MulDiv(i, to - from, 255); };
    // For band 42 the red is 42 * 24 / 255 = 3.95, rounded to 4; green and blue come to 8 and 9.
    EXPECT_EQ(row(0), QColor(channel(0, 24, 42), channel(0, 46, 42), channel(0, 53, 42)));
    EXPECT_EQ(row(3), QColor(channel(24, 0, 42), channel(46, 0, 42), channel(53, 0, 42)));
    EXPECT_EQ(row(1), QColor(channel(0, 24, 127), channel(0, 46, 127), channel(0, 53, 127)));
    // Band 213 gives (20, 38, 44), so even the brightest row stays short of the full colour (24,
    // 46, 53).
    EXPECT_EQ(row(2), QColor(channel(0, 24, 213), channel(0, 46, 213), channel(0, 53, 213)));
    // Rows 1 and 4 are not exact mirrors: blue is 0 + 26 = 26 on the way up and 53 - 26 = 27 on
    // the way back, because the step is rounded before it is added.
    EXPECT_EQ(row(4), QColor(channel(24, 0, 127), channel(46, 0, 127), channel(53, 0, 127)));
    EXPECT_EQ(row(5), QColor(channel(24, 0, 213), channel(46, 0, 213), channel(53, 0, 213)));
    EXPECT_EQ(row(6), QColor(1, 2, 3));
    EXPECT_EQ(picture.pixelColor(0, 5), picture.pixelColor(3, 5));   // full width
}

} // namespace
