// The smoothed drawing layer and the plain drawing calls the annotation
// renderers use: arrow heads, lines, copies and single pixels.

#include "GdiDrawing.h"
#include "GdiPlus.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <vector>

namespace {

QImage whitePicture(int32_t w, int32_t h)
{
    QImage picture(w, h, QImage::Format_RGB32);
    picture.fill(Qt::white);
    return picture;
}

// Counts exact matches only, so a blended edge pixel does not count. QRect's right() and bottom()
// are the last column and row inside it, hence the inclusive loops: QRect(10, 19, 2, 3) covers
// columns 10 to 11 and rows 19 to 21. Positions outside the picture are skipped before their
// colour is read.
int32_t countColour(const QImage& picture, QColor colour, QRect area)
{
    int32_t n = 0;
    for (int32_t y = area.top(); y <= area.bottom(); ++y)
        for (int32_t x = area.left(); x <= area.right(); ++x)
            n += picture.valid(x, y) && picture.pixelColor(x, y) == colour ? 1 : 0;
    return n;
}

} // namespace

TEST(GdiPlusGraphics, ArrowHeadHasItsTipOnTheStartAndIsItsSizeInPenWidths)
{
    QImage picture = whitePicture(100, 40);
    {
        DeviceContext dc(&picture);
        GdiPlusGraphics g(&dc, false);
        GdiPlusPen pen(RGB(255, 0, 0), 2.0f);
        // The cap's numbers are multiplied by the pen width: 6 * 2 = 12 pixels long and 3 * 2 = 6
        // wide.
        pen.StartCap = GdiPlusArrowCap{6.0f, 3.0f};
        g.DrawLine(pen, 10, 20, 90, 20);
    }
    const QColor red(255, 0, 0);
    // Tip at x 10, head 12 pixels long and 6 wide; nothing before the tip.
    EXPECT_EQ(countColour(picture, red, QRect(0, 0, 10, 40)), 0);
    EXPECT_GT(countColour(picture, red, QRect(10, 19, 2, 3)), 0);
    // Column 20 is 10 pixels behind the tip, where the head is about 6 * 10 / 12 = 5 pixels high.
    // The shaft alone would give 2.
    EXPECT_GE(countColour(picture, red, QRect(20, 15, 1, 11)), 5);
    // The shaft keeps the pen width.
    EXPECT_EQ(countColour(picture, red, QRect(60, 0, 1, 40)), 2);
    EXPECT_EQ(countColour(picture, red, QRect(91, 0, 9, 40)), 0);
}

TEST(GdiPlusGraphics, RectangleOutlineRunsAlongTheBoxEdgesAnyWayRound)
{
    QImage a = whitePicture(50, 50);
    QImage b = whitePicture(50, 50);
    {
        DeviceContext dc(&a);
        GdiPlusGraphics g(&dc, false);
        g.DrawRectangle(GdiPlusPen(RGB(0, 0, 255), 1.0f), 10, 10, 20, 10);
    }
    {
        DeviceContext dc(&b);
        GdiPlusGraphics g(&dc, false);
        // Starting at the opposite corner with negative sizes spans the same box, 10 to 30 across
        // and 10 to 20 down, so both pictures must be identical.
        g.DrawRectangle(GdiPlusPen(RGB(0, 0, 255), 1.0f), 30, 20, -20, -10);
    }
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.pixelColor(10, 10), QColor(0, 0, 255));
    // The outline lies on x + width and y + height themselves, so the far corner is painted,
    // unlike with Rectangle, which leaves that edge out.
    EXPECT_EQ(a.pixelColor(30, 20), QColor(0, 0, 255));
    EXPECT_EQ(a.pixelColor(31, 20), QColor(Qt::white));
    // Row 15 meets only the left and right sides, one pixel each; a filled box would give 21.
    EXPECT_EQ(countColour(a, QColor(0, 0, 255), QRect(0, 15, 50, 1)), 2);
}

TEST(LineTo, ThinLinesLeaveTheEndPixelOutWideOnesHaveRoundEnds)
{
    QImage picture = whitePicture(40, 40);
    POINT before;
    {
        DeviceContext dc(&picture);
        SelectSolidPen(&dc, 1, RGB(0, 0, 0));
        MoveToEx(&dc, 5, 5, nullptr);
        EXPECT_TRUE(LineTo(&dc, 5, 15));
        // The old position is (5, 15): LineTo moves to its end point even though the thin pen
        // leaves that pixel unpainted.
        EXPECT_TRUE(MoveToEx(&dc, 20, 2, &before));
        EXPECT_EQ(before, (POINT{5, 15}));
        SelectSolidPen(&dc, 4, RGB(0, 0, 0));
        LineTo(&dc, 20, 30);
    }
    // From row 5 up to but not including row 15 makes 10 pixels.
    EXPECT_EQ(countColour(picture, Qt::black, QRect(5, 0, 1, 40)), 10);
    EXPECT_EQ(picture.pixelColor(5, 14), QColor(Qt::black));
    EXPECT_EQ(picture.pixelColor(5, 15), QColor(Qt::white));
    // The thin line stops at row 14, so row 16 shows the wide line alone, with its 4 pixels.
    EXPECT_EQ(countColour(picture, Qt::black, QRect(0, 16, 40, 1)), 4);
}

TEST(BitBlt, CopiesThePartAndReplacesWhatWasThere)
{
    QImage source(20, 20, QImage::Format_RGB32);
    source.fill(QColor(10, 20, 30));
    source.setPixelColor(3, 4, QColor(200, 0, 0));
    QImage target = whitePicture(20, 20);
    {
        DeviceContext from(&source);
        DeviceContext to(&target);
        // From (1, 1) a 20 by 20 copy runs one pixel past both images. It still succeeds, and the
        // 19 by 19 part that exists reaches (19, 19). Equal offsets on both sides keep the red
        // pixel at (3, 4).
        EXPECT_TRUE(BitBlt(&to, 1, 1, 20, 20, &from, 1, 1, SRCCOPY));
        // This raster operation is refused. Had it painted anything, (0, 0) would not be expected
        // to stay white below.
        EXPECT_FALSE(BitBlt(&to, 0, 0, 5, 5, &from, 0, 0, 0x00EE0086u));
    }
    EXPECT_EQ(target.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(target.pixelColor(1, 1), QColor(10, 20, 30));
    EXPECT_EQ(target.pixelColor(3, 4), QColor(200, 0, 0));
    EXPECT_EQ(target.pixelColor(19, 19), QColor(10, 20, 30));
}

TEST(Pixels, ReadAndWriteOneAndRefuseOutside)
{
    QImage picture = whitePicture(4, 4);
    DeviceContext dc(&picture);
    EXPECT_EQ(SetPixel(&dc, 2, 1, RGB(1, 2, 3)), RGB(1, 2, 3));
    EXPECT_EQ(GetPixel(&dc, 2, 1), RGB(1, 2, 3));
    EXPECT_EQ(GetPixel(&dc, 0, 0), RGB(255, 255, 255));
    // Column 4 is the first one outside a picture 4 wide. Reads and writes outside, and a null
    // context, all report CLR_INVALID.
    EXPECT_EQ(GetPixel(&dc, 4, 0), CLR_INVALID);
    EXPECT_EQ(SetPixel(&dc, -1, 0, 0), CLR_INVALID);
    EXPECT_EQ(GetPixel(nullptr, 0, 0), CLR_INVALID);
}

TEST(FillRectAndRectangle, ExcludeTheRightAndBottomEdge)
{
    QImage picture = whitePicture(20, 20);
    {
        DeviceContext dc(&picture);
        EXPECT_TRUE(FillRect(&dc, RECT{2, 2, 6, 5}, RGB(0, 255, 0)));
        SelectSolidPen(&dc, 1, RGB(0, 0, 0));
        SelectSolidBrush(&dc, RGB(0, 0, 255));
        EXPECT_TRUE(Rectangle(&dc, 10, 10, 15, 15));
    }
    // Columns 2 to 5 by rows 2 to 4 make 4 * 3 = 12 pixels.
    EXPECT_EQ(countColour(picture, QColor(0, 255, 0), QRect(0, 0, 20, 20)), 12);
    // With the right and bottom edges at 15 left out, the border's last column and row are 14, and
    // the brush fills what lies inside.
    EXPECT_EQ(picture.pixelColor(14, 14), QColor(Qt::black));
    EXPECT_EQ(picture.pixelColor(15, 15), QColor(Qt::white));
    EXPECT_EQ(picture.pixelColor(12, 12), QColor(0, 0, 255));
}

TEST(CreateFont, EmptyFaceIsDejaVuSans)
{
    const auto font = CreateFont(-12, 0, 0, 0, 400, 0, 0, 0, ANSI_CHARSET, 0, 0, 6, 0, "");
    EXPECT_EQ(font->Font.family(), "DejaVu Sans");
}

TEST(GdiPlusGraphics, ArcRunsClockwiseOnTheScreenFromItsStartAngle)
{
    // A quarter from 0 (right) clockwise to 90 (down) on a circle of radius
    // 20 round (50, 50): the lower right quarter only.
    QImage picture = whitePicture(100, 100);
    {
        DeviceContext dc(&picture);
        GdiPlusGraphics g(&dc, false);
        g.DrawArc(GdiPlusPen(RGB(255, 0, 0), 1.0f), 30, 30, 40, 40, 0.0f, 90.0f);
        // A sweep of zero must draw nothing. If it were taken as a full circle, the zero counts
        // for the upper and left parts would fail.
        g.DrawArc(GdiPlusPen(RGB(255, 0, 0), 1.0f), 30, 30, 40, 40, 0.0f, 0.0f);
    }
    const QColor red(255, 0, 0);
    // A quarter of a circle of radius 20 is about 31 pixels long, so more than 20 must fall in
    // this box even without the arc's two ends.
    EXPECT_GT(countColour(picture, red, QRect(52, 52, 20, 20)), 20);
    EXPECT_EQ(countColour(picture, red, QRect(0, 0, 100, 48)), 0);
    EXPECT_EQ(countColour(picture, red, QRect(0, 0, 48, 100)), 0);
    // It reaches from the right end to the bottom end.
    EXPECT_GT(countColour(picture, red, QRect(68, 50, 4, 4)), 0);
    EXPECT_GT(countColour(picture, red, QRect(50, 68, 4, 4)), 0);
}

TEST(GdiPlusGraphics, ClosedCurvePassesThroughItsPointsAndTensionZeroIsThePolygon)
{
    const std::vector<POINT> square{{20, 20}, {80, 20}, {80, 80}, {20, 80}};
    QImage polygon = whitePicture(100, 100);
    QImage curve = whitePicture(100, 100);
    QImage rectangle = whitePicture(100, 100);
    {
        DeviceContext a(&polygon);
        // The temporary graphics object lives until the end of the statement, long enough for its
        // single call. The four points do not repeat the first one; closing the curve joins the
        // last back to it. At tension 0 the pieces are straight, so the result must match
        // DrawRectangle pixel for pixel.
        GdiPlusGraphics(&a, false).DrawClosedCurve(GdiPlusPen(RGB(0, 0, 255), 1.0f), square, 0.0f);
        DeviceContext b(&curve);
        GdiPlusGraphics(&b, false).DrawClosedCurve(GdiPlusPen(RGB(0, 0, 255), 1.0f), square, 0.5f);
        DeviceContext c(&rectangle);
        GdiPlusGraphics(&c, false).DrawRectangle(GdiPlusPen(RGB(0, 0, 255), 1.0f), 20, 20, 60, 60);
    }
    EXPECT_EQ(polygon, rectangle);
    const QColor blue(0, 0, 255);
    // Through the corners, bulging outwards between them.
    for (const POINT& p : square)
        EXPECT_GT(countColour(curve, blue, QRect(p.x - 1, p.y - 1, 3, 3)), 0) << p.x << "," << p.y;
    // The straight edge would pass through (50, 20). The curve runs above it there, so this pixel
    // stays white and the blue pixels are found in rows 0 to 18 instead.
    EXPECT_EQ(curve.pixelColor(50, 20), QColor(Qt::white));
    EXPECT_GT(countColour(curve, blue, QRect(30, 0, 40, 19)), 10);
    // A filled curve covers its inside.
    QImage filled = whitePicture(100, 100);
    {
        DeviceContext d(&filled);
        GdiPlusGraphics(&d, false).FillClosedCurve(RGB(0, 0, 255), square, 0.5f);
    }
    EXPECT_EQ(filled.pixelColor(50, 50), blue);
    // This pixel lies above the square's top edge at y 20, so only a fill that follows the bulge
    // reaches it.
    EXPECT_EQ(filled.pixelColor(50, 15), blue);
}

TEST(GdiPolygon, RectangleCoversOneMorePixelEachWayAndTheFillIsOddEven)
{
    QImage picture(60, 60, QImage::Format_RGB32);
    picture.fill(Qt::black);
    {
        DeviceContext dc(&picture);
        SelectSolidPen(&dc, 1, RGB(255, 255, 255));
        SelectSolidBrush(&dc, RGB(255, 255, 255));
        const POINT box[] = {{10, 10}, {30, 10}, {30, 20}, {10, 20}};
        // Corners 10 to 30 and 10 to 20 are both painted, giving 21 columns and 11 rows. Counting
        // the whole picture and then just the box gives the same total only if nothing outside the
        // box was painted.
        EXPECT_TRUE(Polygon(&dc, box, 4));
        // A single point is refused.
        EXPECT_FALSE(Polygon(&dc, box, 1));
    }
    const QColor white(255, 255, 255);
    EXPECT_EQ(countColour(picture, white, picture.rect()), 21 * 11);
    EXPECT_EQ(countColour(picture, white, QRect(10, 10, 21, 11)), 21 * 11);

    // A self-crossing star leaves its centre empty (odd-even), with the pen
    // off.
    QImage star(100, 100, QImage::Format_RGB32);
    star.fill(Qt::black);
    {
        DeviceContext dc(&star);
        // A black pen on the black background keeps the outline from adding white pixels.
        SelectSolidPen(&dc, 1, RGB(0, 0, 0));
        SelectSolidBrush(&dc, RGB(255, 255, 255));
        // The points are joined in a crossing order: top, lower right, left, right, lower left.
        // Going right from (50, 55) crosses two edges, an even number, so the centre is empty;
        // from (50, 20) it crosses one, so the upper tip is filled.
        const POINT points[] = {{50, 5}, {78, 90}, {5, 35}, {95, 35}, {22, 90}};
        Polygon(&dc, points, 5);
    }
    EXPECT_EQ(star.pixelColor(50, 55), QColor(Qt::black));
    EXPECT_EQ(star.pixelColor(50, 20), white);
}
