// Painting bitmaps onto surfaces, the paint adjustments, the paint palette
// and the drawing surface on a bitmap's pixels.

#include "DeviceContext.h"
#include "LeadBitmap.h"
#include "LeadTestSupport.h"

#include <QColor>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace leadtest;

namespace {

using Rows = std::vector<std::vector<uint8_t>>;

// A grey 3 x 2 bitmap whose palette entry i is (i, i, i), so painted pixels
// show the index they came from.
BITMAPHANDLE IndexPicture(const Rows& rows)
{
    BITMAPHANDLE b = Grey8(rows);
    // All 256 entries are replaced, so an index outside the grey ramp is also painted as its own
    // number.
    for (int i = 0; i < 256; ++i) {
        b.Palette[i] = RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
    }
    return b;
}

// The default fill has red 1, the value GreyAt reports for a pixel that was never painted. The
// pictures in these tests use values from 10 up, so painted and untouched pixels cannot be
// confused.
QImage Surface(int w, int h, QRgb fill = qRgb(1, 2, 3))
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(fill);
    return image;
}

// Reading red alone is enough because the pictures compared this way are grey, with three equal
// channels.
int GreyAt(const QImage& image, int x, int y) { return qRed(image.pixel(x, y)); }

// Collects the surface as rows from top to bottom, the same layout as the pictures given to
// IndexPicture, so the two can be compared directly.
std::vector<std::vector<int>> Greys(const QImage& image)
{
    std::vector<std::vector<int>> rows(size_t(image.height()), std::vector<int>(size_t(image.width())));
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            rows[size_t(y)][size_t(x)] = GreyAt(image, x, y);
        }
    }
    return rows;
}

using Greys_t = std::vector<std::vector<int>>;

// With all four rectangles null the whole bitmap is painted at its own size from the surface's top
// left corner. The context lives in an inner block so that painting has ended before the image is
// read.
TEST(LeadPaint, WholeBitmapPutsTheTopRowAtTheTop)
{
    BITMAPHANDLE b = IndexPicture({{10, 20, 30}, {40, 50, 60}});
    QImage image = Surface(3, 2);
    {
        DeviceContext dc(&image);
        ASSERT_EQ(L_PaintDC(&dc, &b, nullptr, nullptr, nullptr, nullptr, SRCCOPY), LEAD_SUCCESS);
    }
    EXPECT_EQ(Greys(image), (Greys_t{{10, 20, 30}, {40, 50, 60}}));
}

// The destination is twice the bitmap's size in both directions, so each pixel becomes a 2 x 2
// block. The exact values also show that no blending takes place between neighbours.
TEST(LeadPaint, ScaledPaintRepeatsPixels)
{
    BITMAPHANDLE b = IndexPicture({{10, 20, 30}, {40, 50, 60}});
    QImage image = Surface(6, 4);
    {
        DeviceContext dc(&image);
        const RECT dst{0, 0, 6, 4};
        ASSERT_EQ(L_PaintDC(&dc, &b, nullptr, nullptr, &dst, nullptr, SRCCOPY), LEAD_SUCCESS);
    }
    EXPECT_EQ(Greys(image), (Greys_t{{10, 10, 20, 20, 30, 30},
                                     {10, 10, 20, 20, 30, 30},
                                     {40, 40, 50, 50, 60, 60},
                                     {40, 40, 50, 50, 60, 60}}));
}

// One source rectangle painted into one destination rectangle. Rows of src count up from the
// bottom of the picture, whereas rows of dst count down from the top of the surface.
struct SourceCase {
    std::string name;
    RECT src;
    RECT dst;
    Greys_t expected; // the 4 x 3 surface afterwards (1 = untouched)
};

class SourceRect : public ::testing::TestWithParam<SourceCase> {};

TEST_P(SourceRect, RowsCountFromTheBottom)
{
    // Displayed: top 10 20 30, middle 40 50 60, bottom 70 80 90.
    BITMAPHANDLE b = IndexPicture({{10, 20, 30}, {40, 50, 60}, {70, 80, 90}});
    QImage image = Surface(4, 3);
    DeviceContext dc(&image);
    ASSERT_EQ(L_PaintDC(&dc, &b, &GetParam().src, nullptr, &GetParam().dst, nullptr, SRCCOPY), LEAD_SUCCESS);
    // The context is still in scope here, so its painter is ended by hand before the image is
    // read.
    dc.Painter().end();
    EXPECT_EQ(Greys(image), GetParam().expected);
}

// LowerTwoRowsTopFirst takes columns 1 and 2 of the two lowest rows; they are painted upright, so
// 50 60 lands above 80 90. In the two cut cases the part of src without pixels leaves its share of
// dst untouched and the rest is not stretched to fill it: src columns -1 to 2 map one to one onto
// dst columns 0 to 3, so column 0 keeps its 1 and the picture starts at column 1. Likewise row 3
// lies above the three-row bitmap, so the top surface row stays as it was.
INSTANTIATE_TEST_SUITE_P(
    LeadPaint, SourceRect,
    ::testing::Values(
        SourceCase{"BottomRow", {0, 0, 3, 1}, {0, 0, 3, 1}, {{70, 80, 90, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}}},
        SourceCase{"TopRow", {0, 2, 3, 3}, {0, 0, 3, 1}, {{10, 20, 30, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}}},
        SourceCase{"LowerTwoRowsTopFirst",
                   {1, 0, 3, 2},
                   {0, 0, 2, 2},
                   {{50, 60, 1, 1}, {80, 90, 1, 1}, {1, 1, 1, 1}}},
        SourceCase{"ReachingLeftOfTheBitmapIsCut",
                   {-1, 0, 3, 3},
                   {0, 0, 4, 3},
                   {{1, 10, 20, 30}, {1, 40, 50, 60}, {1, 70, 80, 90}}},
        SourceCase{"ReachingAboveTheBitmapIsCut",
                   {0, 1, 3, 4},
                   {0, 0, 3, 3},
                   {{1, 1, 1, 1}, {10, 20, 30, 1}, {40, 50, 60, 1}}}),
    [](const auto& info) { return info.param.name; });

// The right and bottom edges of a rectangle are exclusive, so this clip covers column 1 alone.
// Clipping hides pixels without moving them: 20 and 40 stay where an unclipped paint would put
// them.
TEST(LeadPaint, DestinationClipLimitsThePaint)
{
    BITMAPHANDLE b = IndexPicture({{10, 20}, {30, 40}});
    QImage image = Surface(2, 2);
    {
        DeviceContext dc(&image);
        const RECT clip{1, 0, 2, 2};
        ASSERT_EQ(L_PaintDC(&dc, &b, nullptr, nullptr, nullptr, &clip, SRCCOPY), LEAD_SUCCESS);
    }
    EXPECT_EQ(Greys(image), (Greys_t{{1, 20}, {1, 40}}));
}

// A source clip counts its rows from the bottom like a source rectangle. The row it lets through
// keeps its place at the top of the surface, and the lower row stays untouched.
TEST(LeadPaint, SourceClipLimitsThePaint)
{
    BITMAPHANDLE b = IndexPicture({{10, 20}, {30, 40}});
    QImage image = Surface(2, 2);
    {
        DeviceContext dc(&image);
        const RECT clip{0, 1, 2, 2}; // the top row only (row 1 from the bottom)
        ASSERT_EQ(L_PaintDC(&dc, &b, nullptr, &clip, nullptr, nullptr, SRCCOPY), LEAD_SUCCESS);
    }
    EXPECT_EQ(Greys(image), (Greys_t{{10, 20}, {1, 1}}));
}

TEST(LeadPaint, RefusesBadArguments)
{
    BITMAPHANDLE b = IndexPicture({{10}});
    QImage image = Surface(2, 2);
    DeviceContext dc(&image);
    // Left equals right, so the rectangle has no width although it is one row high.
    const RECT empty{1, 1, 1, 2};
    // This rectangle has a proper size but shares no pixel with the 1 x 1 bitmap, which is refused
    // just like an empty one.
    const RECT outside{5, 5, 6, 6};
    EXPECT_EQ(L_PaintDC(nullptr, &b, nullptr, nullptr, nullptr, nullptr, SRCCOPY), LEAD_ERROR_INV_DC);
    EXPECT_EQ(L_PaintDC(&dc, &b, nullptr, nullptr, nullptr, nullptr, 0x008800C6), LEAD_ERROR_INV_PARAMETER);
    EXPECT_EQ(L_PaintDC(&dc, &b, &empty, nullptr, nullptr, nullptr, SRCCOPY), LEAD_ERROR_INV_RECT);
    EXPECT_EQ(L_PaintDC(&dc, &b, nullptr, nullptr, &empty, nullptr, SRCCOPY), LEAD_ERROR_INV_RECT);
    EXPECT_EQ(L_PaintDC(&dc, &b, &outside, nullptr, nullptr, nullptr, SRCCOPY), LEAD_ERROR_INV_RECT);
    BITMAPHANDLE none;
    EXPECT_EQ(L_PaintDC(&dc, &none, nullptr, nullptr, nullptr, nullptr, SRCCOPY), LEAD_ERROR_NO_BITMAP);
    // The cast picks the constructor that takes an image, since a context can also be built over a
    // painter. The result is a context that exists but has nothing to paint on, and it gives the
    // same error as a null context.
    DeviceContext noTarget(static_cast<QImage*>(nullptr));
    EXPECT_EQ(L_PaintDC(&noTarget, &b, nullptr, nullptr, nullptr, nullptr, SRCCOPY), LEAD_ERROR_INV_DC);
}

// Contrast and intensity run from -1000 to 1000 in the table, with 0 as no change; in and out are
// one channel's value before and after painting.
struct AdjustmentCase {
    std::string name;
    int32_t contrast;
    int32_t intensity;
    uint8_t in;
    int out;
};

class PaintAdjustment : public ::testing::TestWithParam<AdjustmentCase> {};

TEST_P(PaintAdjustment, ColourChannelsFollowTheTransform)
{
    const AdjustmentCase& c = GetParam();
    // All three channels start equal and go through the same transform, so reading red from the
    // surface is enough.
    BITMAPHANDLE b = Colour24(1, 1, Bgr{c.in, c.in, c.in});
    // The setters attach the adjustments to the bitmap, and they take effect when L_PaintDC
    // converts the colours. That is why the stored pixel can be compared with its original value
    // at the end.
    L_SetPaintContrast(&b, c.contrast);
    L_SetPaintIntensity(&b, c.intensity);
    QImage image = Surface(1, 1);
    {
        DeviceContext dc(&image);
        ASSERT_EQ(L_PaintDC(&dc, &b, nullptr, nullptr, nullptr, nullptr, SRCCOPY), LEAD_SUCCESS);
    }
    EXPECT_EQ(GreyAt(image, 0, 0), c.out);
    EXPECT_EQ(At24(b, 0, 0), (Bgr{c.in, c.in, c.in})) << "the pixels themselves never change";
}

// Contrast scales the distance from 127.5, and intensity then adds its thousandth part of 255. The
// last case fixes the order: 255 goes to 204 by contrast, then 204 - 10.2 = 193.8 rounds to 194.
// The other way round, 244.8 would end near 198. At contrast 1000 the transform becomes a
// threshold between 127 and 128.
INSTANTIATE_TEST_SUITE_P(
    LeadPaint, PaintAdjustment,
    ::testing::Values(AdjustmentCase{"ZeroIsIdentity", 0, 0, 77, 77},
                      AdjustmentCase{"LessContrast", -400, 0, 255, 204},       // 127.5 + 127.5 * 0.6
                      AdjustmentCase{"NoContrastIsMidGrey", -1000, 0, 3, 128}, // 127.5 rounds up
                      AdjustmentCase{"MoreContrast", 500, 0, 150, 173},        // 127.5 + 22.5 * 2
                      AdjustmentCase{"FullContrastThresholds", 1000, 0, 128, 255},
                      AdjustmentCase{"FullContrastThresholdsLow", 1000, 0, 127, 0},
                      AdjustmentCase{"Darker", 0, -40, 100, 90},               // 100 - 10.2
                      AdjustmentCase{"White", 0, 1000, 0, 255},
                      AdjustmentCase{"Black", 0, -1000, 255, 0},
                      AdjustmentCase{"ContrastThenIntensity", -400, -40, 255, 194}),
    [](const auto& info) { return info.param.name; });

// Full intensity turns the ramp entries 0 and 250 white, while entry 251 lies beyond the ramp and
// keeps its red. Overlay colours therefore look the same whatever adjustment the picture has.
TEST(LeadPaint, EightBitAdjustmentsLeaveReservedColours)
{
    BITMAPHANDLE b = Grey8({{0, 250, 251}});
    b.Palette[251] = RGBQUAD{0, 0, 255, 0}; // red overlay colour
    L_SetPaintIntensity(&b, 1000);
    QImage image = Surface(3, 1);
    {
        DeviceContext dc(&image);
        ASSERT_EQ(L_PaintDC(&dc, &b, nullptr, nullptr, nullptr, nullptr, SRCCOPY), LEAD_SUCCESS);
    }
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(1, 0), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(2, 0), qRgb(255, 0, 0));
}

TEST(LeadPaint, PaintPaletteCarriesTheAdjustments)
{
    BITMAPHANDLE b = Grey8({{0}});
    // RGBQUAD lists blue, green, red, so this is pure green, a colour the adjustments would
    // visibly change if they reached entry 253.
    b.Palette[253] = RGBQUAD{0, 255, 0, 0};
    auto plain = L_CreatePaintPalette(nullptr, &b);
    ASSERT_TRUE(plain);
    ASSERT_EQ(plain->Entries.size(), 256u);
    // Without adjustments the paint palette repeats the bitmap's own entries.
    EXPECT_EQ(plain->Entries[125], b.Palette[125]);
    L_SetPaintContrast(&b, -1000);
    // The palette is created again after the contrast is set. Both ends of the ramp, 0 and 250,
    // then collapse to 127.5 rounded up to 128, while the green entry beyond the ramp is left
    // alone.
    auto flat = L_CreatePaintPalette(nullptr, &b);
    ASSERT_TRUE(flat);
    EXPECT_EQ(flat->Entries[0], (RGBQUAD{128, 128, 128, 0}));
    EXPECT_EQ(flat->Entries[250], (RGBQUAD{128, 128, 128, 0}));
    EXPECT_EQ(flat->Entries[253], (RGBQUAD{0, 255, 0, 0}));
    EXPECT_FALSE(L_CreatePaintPalette(nullptr, nullptr));
}

TEST(LeadPaint, SurfaceResolvesPaletteIndexColours)
{
    QImage image = Surface(1, 1);
    DeviceContext dc(&image);
    EXPECT_EQ(dc.ResolveColor(0x010000FE), QColor(0, 0, 0)) << "no palette selected";
    GdiPalette palette;
    palette.Entries.assign(256, RGBQUAD{});
    // The bytes are blue 3, green 2, red 1, hence the expected QColor(1, 2, 3).
    palette.Entries[254] = RGBQUAD{3, 2, 1, 0};
    // The context is handed the address of a local palette, so that palette must stay alive while
    // colours are resolved through it.
    dc.State.Palette = &palette;
    EXPECT_EQ(dc.ResolveColor(PALETTEINDEX(254)), QColor(1, 2, 3));
    // A plain RGB value is taken as it is, even with a palette selected.
    EXPECT_EQ(dc.ResolveColor(RGB(10, 20, 30)), QColor(10, 20, 30));
    EXPECT_EQ(dc.Size(), QSize(1, 1));
    EXPECT_EQ(dc.Image(), &image);
}

// The context is built over a painter that belongs to the test. The painter has to outlive the
// context and stay active after it, so the test ends the painting itself before it reads the
// image.
TEST(LeadPaint, SurfaceOverTheCallersPainter)
{
    BITMAPHANDLE b = IndexPicture({{10, 20}});
    QImage image = Surface(2, 1);
    QPainter painter(&image);
    {
        DeviceContext dc(&painter);
        ASSERT_TRUE(dc.IsValid());
        ASSERT_EQ(L_PaintDC(&dc, &b, nullptr, nullptr, nullptr, nullptr, SRCCOPY), LEAD_SUCCESS);
    }
    EXPECT_TRUE(painter.isActive()) << "a borrowed painter is not ended";
    painter.end();
    EXPECT_EQ(Greys(image), (Greys_t{{10, 20}}));
}

// Drawing happens in colours and is turned back into indexes when L_DeleteLeadDC hands it to the
// bitmap. Black becomes index 0 and white becomes 250, while the undrawn 254 keeps an index
// outside the ramp.
TEST(LeadDrawingContext, EightBitDrawingComesBackAsPaletteIndexes)
{
    BITMAPHANDLE b = Grey8({{100, 100, 254}, {100, 100, 100}});
    HDC dc = L_CreateLeadDC(&b);
    ASSERT_NE(dc, nullptr);
    // y = 0 is the top of the displayed picture.
    dc->Painter().fillRect(0, 0, 2, 1, QColor(0, 0, 0));
    dc->Painter().fillRect(0, 1, 1, 1, QColor(255, 255, 255));
    ASSERT_EQ(L_DeleteLeadDC(&b, dc), LEAD_SUCCESS);
    EXPECT_EQ(Rows8(b), (Rows{{0, 0, 254}, {250, 100, 100}}))
        << "drawn pixels take the nearest entry; untouched ones keep their index";
    EXPECT_FALSE(b.DrawingContext);
}

// ResolveColor on this context looks in the bitmap's own palette without one being selected by
// hand. Entry 252 is pure green, which no grey matches, so the drawn pixel comes back as exactly
// 252.
TEST(LeadDrawingContext, PaletteIndexColoursResolveThroughTheBitmapsPalette)
{
    BITMAPHANDLE b = Grey8({{100}});
    b.Palette[252] = RGBQUAD{0, 255, 0, 0};
    HDC dc = L_CreateLeadDC(&b);
    ASSERT_NE(dc, nullptr);
    dc->Painter().fillRect(0, 0, 1, 1, dc->ResolveColor(PALETTEINDEX(252)));
    ASSERT_EQ(L_DeleteLeadDC(&b, dc), LEAD_SUCCESS);
    EXPECT_EQ(At8(b, 0, 0), 252);
}

TEST(LeadDrawingContext, TwentyFourBitDrawingIsBlueGreenRed)
{
    BITMAPHANDLE b = Colour24(2, 2, Bgr{9, 9, 9});
    HDC dc = L_CreateLeadDC(&b);
    ASSERT_NE(dc, nullptr);
    // QColor takes red, green, blue, so the stored pixel reads {50, 100, 200}. The neighbours to
    // the left and below are checked to show that the rectangle covers one pixel.
    dc->Painter().fillRect(1, 0, 1, 1, QColor(200, 100, 50));
    ASSERT_EQ(L_DeleteLeadDC(&b, dc), LEAD_SUCCESS);
    EXPECT_EQ(At24(b, 1, 0), (Bgr{50, 100, 200}));
    EXPECT_EQ(At24(b, 0, 0), (Bgr{9, 9, 9}));
    EXPECT_EQ(At24(b, 1, 1), (Bgr{9, 9, 9}));
}

TEST(LeadDrawingContext, OneContextAtATimeAndOnlyItsOwnBitmapReleasesIt)
{
    BITMAPHANDLE b = Grey8({{1, 2}});
    BITMAPHANDLE other = Grey8({{1, 2}});
    HDC dc = L_CreateLeadDC(&b);
    ASSERT_NE(dc, nullptr);
    // While a context is open, a second one is not handed out, and operations that change the
    // pixels, such as a flip, report the bitmap as in use.
    EXPECT_EQ(L_CreateLeadDC(&b), nullptr);
    EXPECT_EQ(L_FlipBitmap(&b), LEAD_ERROR_BITMAP_IN_USE);
    // A refused release leaves the context open: the release through its own bitmap further down
    // still succeeds.
    EXPECT_EQ(L_DeleteLeadDC(&other, dc), LEAD_ERROR_INV_DC);
    EXPECT_EQ(L_DeleteLeadDC(&b, nullptr), LEAD_ERROR_INV_DC);
    BITMAPHANDLE copy = b;
    EXPECT_FALSE(copy.DrawingContext) << "a copy has no open context";
    EXPECT_EQ(L_DeleteLeadDC(&b, dc), LEAD_SUCCESS);
    // The bitmap has no open context any more, so the same handle is refused the second time, and
    // the flip that failed earlier now works.
    EXPECT_EQ(L_DeleteLeadDC(&b, dc), LEAD_ERROR_INV_DC);
    EXPECT_EQ(L_FlipBitmap(&b), LEAD_SUCCESS);
}

// Freeing closes the context along with the pixels, so the handle obtained before is no longer
// accepted. A bitmap without pixels cannot open a context at all.
TEST(LeadDrawingContext, FreeingTheBitmapDiscardsAnOpenContext)
{
    BITMAPHANDLE b = Grey8({{1, 2}});
    HDC dc = L_CreateLeadDC(&b);
    ASSERT_NE(dc, nullptr);
    L_FreeBitmap(&b);
    EXPECT_FALSE(b.DrawingContext);
    EXPECT_EQ(L_DeleteLeadDC(&b, dc), LEAD_ERROR_INV_DC);
    BITMAPHANDLE empty;
    EXPECT_EQ(L_CreateLeadDC(&empty), nullptr);
}

} // namespace
