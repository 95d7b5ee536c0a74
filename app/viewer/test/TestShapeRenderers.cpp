// The renderers of the plain shapes and of the MPR control, drawn into
// pictures whose pixels are counted: centre marks, the arrow's nudge and
// head, boxes dragged either way, widened pens, fills, the export label, the
// colour order of the settings and the MPR lines with their decorations.

#include "DrawingTestSupport.h"

#include "AnnotationTextBox.h"

#include <gtest/gtest.h>

namespace {

using drawingtest::AnnotationColour;
using drawingtest::colourOf;
using drawingtest::DrawingFixture;
using drawingtest::Grey;
using viewertest::ScopedGlobal;

// Draws shapes and MPR lines through the fixture's device context into a small picture, then
// judges them by the pixels read back. A test draws, takes the picture with drawn() and counts red
// pixels, often in a strip one pixel wide, where the count is a line's thickness or length. A test
// that compares two drawings calls restart() between them, so that the second starts on a fresh
// background. Settings such as the pen width are globals and have to be set before the draw call
// that should see them. An untouched grey canvas stands for "nothing was drawn".
const QColor Red(255, 0, 0);
constexpr COLORREF RedRef = RGB(255, 0, 0);

class ShapeRenderers : public DrawingFixture
{
protected:
    // One annotation object serves the line, arrow, box and ellipse renderers alike; the shape
    // drawn depends on the function called, while the object supplies flags such as filled, wide
    // pen and no centre mark.
    QVAnnotationPointList shape{AnnotationLine};
};

TEST_F(ShapeRenderers, CoincidentLinePointsShowOnlyTheCentreMark)
{
    ScopedGlobal<bool> centres(ShowAnnotationCenter, true);
    DrawLineAnnotation(&shape, viewer.get(), dc.get(), 50, 60, 50, 60, RedRef, 0, true);
    const QImage marked = drawn();
    // The 3 x 3 mark's outline round (50, 60), nothing beyond it.
    EXPECT_GT(count(marked, Red, QRect(49, 59, 4, 4)), 0);
    // Equal counts for the whole picture and for the 4 x 4 square mean that no red pixel lies
    // outside x 49 to 52 and y 59 to 62.
    EXPECT_EQ(count(marked, Red, marked.rect()), count(marked, Red, QRect(49, 59, 4, 4)));

    restart();
    // The global switch for centre marks is still on here, so an empty picture shows that the
    // annotation's own flag overrides it.
    shape.SetNoCentreMark(true);
    DrawLineAnnotation(&shape, viewer.get(), dc.get(), 50, 60, 50, 60, RedRef, 0, true);
    EXPECT_EQ(drawn(), canvas(200, 200, Grey));
}

TEST_F(ShapeRenderers, CoincidentArrowPointsDrawFromOnePixelDownRightWithTheHeadThere)
{
    DrawArrowAnnotation(&shape, viewer.get(), dc.get(), 80, 80, 80, 80, RedRef, 0, false);
    const QImage nudged = drawn();
    restart();
    // Starting at (81, 81) by hand must give the same picture as two equal points at (80, 80),
    // which pins the nudge to one pixel in both directions.
    DrawArrowAnnotation(&shape, viewer.get(), dc.get(), 81, 81, 80, 80, RedRef, 0, false);
    EXPECT_EQ(nudged, drawn());

    // A long arrow: the head (6 pixels wide, 12 long at pen width 2) sits at
    // p0, the tail end is the bare line.
    ScopedGlobal<int32_t> width(TFORM_MAIN::ActivePenWidth, 2);
    restart();
    DrawArrowAnnotation(&shape, viewer.get(), dc.get(), 150, 100, 30, 100, RedRef, 0, true);
    const QImage& arrow = drawn();
    EXPECT_GE(count(arrow, Red, QRect(138, 94, 13, 15)), 30);   // p0 nudged to y 101
    // Column 140 lies 10 pixels behind the tip at x = 150. A head 12 long and 6 wide is about 10 /
    // 12 * 6 = 5 pixels wide there, hence the range from 4 to 7.
    EXPECT_LE(count(arrow, Red, QRect(140, 90, 1, 20)), 7);
    EXPECT_GE(count(arrow, Red, QRect(140, 90, 1, 20)), 4);
    // Near the tail the column holds just the shaft, as thick as the pen width of 2.
    EXPECT_EQ(count(arrow, Red, QRect(40, 90, 1, 20)), 2);
    EXPECT_EQ(count(arrow, Red, QRect(151, 90, 49, 20)), 0);
}

TEST_F(ShapeRenderers, BoxesDraggedEitherWayCoverTheSamePixels)
{
    shape.SetFilled(true);
    // Draws the rectangle and, 100 pixels to its right, the ellipse from the same two corners, so
    // that comparing two pictures checks both shapes at once.
    auto draw = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        restart();
        DrawRectangleAnnotation(&shape, viewer.get(), dc.get(), x0, y0, x1, y1, RedRef, 0, false);
        DrawEllipseAnnotation(&shape, viewer.get(), dc.get(), x0 + 100, y0, x1 + 100, y1, RedRef, RGB(0, 0, 255), 0,
                              1, false);
        return drawn();
    };
    const QImage downRight = draw(20, 30, 80, 90);
    EXPECT_EQ(downRight, draw(80, 90, 20, 30));
    EXPECT_EQ(downRight, draw(80, 30, 20, 90));
    EXPECT_EQ(downRight.pixelColor(20, 50), Red);
    // Both x = 20 and x = 80 are red, so the corners given belong to the box on either side; the
    // black shadow begins outside, at x = 19.
    EXPECT_EQ(downRight.pixelColor(80, 50), Red);
    EXPECT_EQ(downRight.pixelColor(19, 50), QColor(Qt::black));
}

// One row of pen settings with the thickness expected in pixels. The wide flag matters for the
// line and the ellipse at pen width 3, which becomes 4; at pen width 1 they stay at 1.
struct WidthCase {
    int32_t penWidth;
    bool widePen;
    int32_t lineWidth;   // line and ellipse
    int32_t rectangleWidth;
};

class WidenedPens : public ShapeRenderers, public ::testing::WithParamInterface<WidthCase>
{
};

TEST_P(WidenedPens, LineAndEllipseWidenRectangleDoesNot)
{
    const WidthCase& c = GetParam();
    ScopedGlobal<int32_t> width(TFORM_MAIN::ActivePenWidth, c.penWidth);
    shape.SetWidePen(c.widePen);
    DrawLineAnnotation(&shape, viewer.get(), dc.get(), 10, 20, 190, 20, RedRef, 0, true);
    DrawEllipseAnnotation(&shape, viewer.get(), dc.get(), 40, 60, 160, 120, RedRef, 0, 0, 1, true);
    DrawRectangleAnnotation(&shape, viewer.get(), dc.get(), 20, 140, 180, 190, RedRef, 0, true);
    const QImage& image = drawn();
    // Column 100 is the horizontal middle of all three shapes, for instance (40 + 160) / 2 for the
    // ellipse, whose outline runs level there. The three strips are placed so that none reaches
    // into a neighbouring shape.
    EXPECT_EQ(count(image, Red, QRect(100, 0, 1, 40)), c.lineWidth);       // the line
    EXPECT_EQ(count(image, Red, QRect(100, 45, 1, 30)), c.lineWidth);      // the ellipse's top
    EXPECT_EQ(count(image, Red, QRect(100, 125, 1, 30)), c.rectangleWidth);   // the rectangle's top
}

INSTANTIATE_TEST_SUITE_P(Annotations, WidenedPens,
                         ::testing::Values(WidthCase{1, false, 1, 1}, WidthCase{1, true, 1, 1},
                                           WidthCase{3, false, 3, 3}, WidthCase{3, true, 4, 3}));

TEST_F(ShapeRenderers, FilledEllipseShowsItsFillColour)
{
    shape.SetFilled(true);
    DrawEllipseAnnotation(&shape, viewer.get(), dc.get(), 40, 40, 120, 100, RedRef, RGB(0, 0, 255), 0, 1, false);
    const QImage& image = drawn();
    EXPECT_EQ(image.pixelColor(80, 70), QColor(0, 0, 255));
    // The topmost point of the ellipse keeps the outline colour, so the fill does not cover the
    // outline.
    EXPECT_EQ(image.pixelColor(80, 40), Red);
}

TEST_F(ShapeRenderers, ExportRegionKeepsItsShadowsAndLabelWhenSuppressed)
{
    // The last argument is true, the value with which the width test draws without shadows; the
    // black pixels above and below the top edge show that the export region draws them all the
    // same.
    DrawExportRegion(&shape, viewer.get(), dc.get(), 30, 40, 150, 120, RedRef, 0, true);
    const QImage region = drawn();
    EXPECT_EQ(region.pixelColor(90, 40), Red);
    EXPECT_EQ(region.pixelColor(90, 39), QColor(Qt::black));
    EXPECT_EQ(region.pixelColor(90, 41), QColor(Qt::black));

    restart();
    DrawRectangleAnnotation(&shape, viewer.get(), dc.get(), 30, 40, 150, 120, RedRef, 0, false);
    // Rebuilds the region from a rectangle with shadows and a text box placed 4 pixels right of
    // and 3 below its corner. Equal pictures fix the label's wording, place and colour.
    DrawAnnotationTextBox(&shape, viewer.get(), dc.get(), 34, 43, 150, 120, RedRef, 0, "Export", false, false);
    EXPECT_EQ(region, drawn());
    // Without this count the comparison would also pass if no text were painted in either picture.
    // The rectangle's outline does not reach into the counted area.
    EXPECT_GT(count(region, Red, QRect(34, 43, 40, 20)), 10);
}

TEST_F(ShapeRenderers, ColourReferencesAreBlueGreenRed)
{
    DrawLineAnnotation(&shape, viewer.get(), dc.get(), 10, 50, 100, 50, AnnotationColour, 0, false);
    // A COLORREF keeps red in its lowest byte, so this colour is 0x2FFFAD. Read with red in the
    // highest byte, it would appear as (47, 255, 173).
    EXPECT_EQ(drawn().pixelColor(50, 50), QColor(173, 255, 47));
    EXPECT_EQ(picture.pixelColor(50, 49), QColor(Qt::black));
}

TEST_F(ShapeRenderers, NothingWithoutAViewerWindow)
{
    QObject other;
    // A plain QObject is not a viewer window and the next call passes null; both must return
    // without touching the picture.
    DrawLineAnnotation(&shape, &other, dc.get(), 10, 10, 100, 100, RedRef, 0, false);
    DrawMPRCutLine(&shape, nullptr, dc.get(), 50, 50, 0.0f, RedRef, 0, false);
    EXPECT_EQ(drawn(), canvas(200, 200, Grey));
}

// ---- MPR -------------------------------------------------------------------------------

class MprRenderers : public DrawingFixture
{
protected:
    // Width and height differ so that a count tells which side a line spans: 500 for a vertical
    // line, 400 for a horizontal one.
    MprRenderers() { restart(400, 500); }
    QVMPRAnno control{AnnotationMprCutLine, 512, 512};
};

struct CutLineCase {
    float angle;
    bool vertical;
};

class MprCutLineAngles : public MprRenderers, public ::testing::WithParamInterface<CutLineCase>
{
};

TEST_P(MprCutLineAngles, RightAnglesSpanTheWholeTile)
{
    DrawMPRCutLine(&control, viewer.get(), dc.get(), 150, 200, GetParam().angle, RedRef, 0, false);
    const QImage& image = drawn();
    if (GetParam().vertical) {
        EXPECT_EQ(count(image, Red, QRect(150, 0, 1, 500)), 500);
        // The same 500 over the whole picture means that the line stays in its single column.
        EXPECT_EQ(count(image, Red, image.rect()), 500);
    } else {
        EXPECT_EQ(count(image, Red, QRect(0, 200, 400, 1)), 400);
        EXPECT_EQ(count(image, Red, image.rect()), 400);
    }
    // The shadow line lies beside it.
    EXPECT_EQ(image.pixelColor(GetParam().vertical ? 149 : 20, GetParam().vertical ? 20 : 199), QColor(Qt::black));
}

INSTANTIATE_TEST_SUITE_P(Annotations, MprCutLineAngles,
                         ::testing::Values(CutLineCase{0.0f, true}, CutLineCase{90.0f, false},
                                           CutLineCase{270.0f, false}, CutLineCase{180.0f, true}));

TEST_F(MprRenderers, FortyFiveDegreesTiltsTheTopToTheRight)
{
    DrawMPRCutLine(&control, viewer.get(), dc.get(), 200, 250, 45.0f, RedRef, 0, false);
    const QImage& image = drawn();
    // At 45 degrees the line leaves the centre (200, 250) by equal steps right and up: 100 steps
    // lead to (300, 150), and 100 the other way to (100, 350). The grey pixel at (100, 150) rules
    // out the opposite tilt.
    EXPECT_GT(count(image, Red, QRect(298, 148, 5, 5)), 0);
    EXPECT_GT(count(image, Red, QRect(98, 348, 5, 5)), 0);
    EXPECT_EQ(image.pixelColor(100, 150), Grey);
}

TEST_F(MprRenderers, NonFiniteAngleRaisesInsteadOfDrawing)
{
    EXPECT_THROW(DrawMPRCutLine(&control, viewer.get(), dc.get(), 200, 250, std::nanf(""), RedRef, 0, false),
                 std::domain_error);
    // An unchanged canvas shows that the angle is rejected before the first pixel is drawn.
    EXPECT_EQ(drawn(), canvas(400, 500, Grey));
}

TEST_F(MprRenderers, SplitLinesAreFourTicksOfATenthOfTheHeight)
{
    ScopedGlobal<bool> split(MPRSplitLines, true);
    DrawMPRCenterLines(&control, viewer.get(), dc.get(), 150, 200, 0.0f, RedRef, 0, false);
    const QImage& image = drawn();
    // A tenth of the height of 500 is 50, so two ticks make 100. The horizontal ticks are 50 long
    // as well, not a tenth of the width of 400, and the middle stays empty.
    EXPECT_EQ(count(image, Red, QRect(150, 0, 1, 500)), 100);
    EXPECT_EQ(count(image, Red, QRect(150, 0, 1, 50)), 50);
    EXPECT_EQ(count(image, Red, QRect(150, 450, 1, 50)), 50);
    EXPECT_EQ(count(image, Red, QRect(0, 200, 400, 1)), 100);
    EXPECT_EQ(count(image, Red, QRect(0, 200, 50, 1)), 50);
    EXPECT_EQ(count(image, Red, QRect(350, 200, 50, 1)), 50);
    EXPECT_EQ(count(image, Red, image.rect()), 200);
}

struct MprWidthCase {
    int32_t activePen;
    int32_t mprPen;
    int32_t width;
};

class MprPenWidths : public MprRenderers, public ::testing::WithParamInterface<MprWidthCase>
{
};

TEST_P(MprPenWidths, TheHitTestsWidthFourWinsOverTheSetting)
{
    ScopedGlobal<int32_t> active(TFORM_MAIN::ActivePenWidth, GetParam().activePen);
    ScopedGlobal<int32_t> setting(MPRPenSize, GetParam().mprPen);
    DrawMPRCutLine(&control, viewer.get(), dc.get(), 150, 200, 0.0f, RedRef, 0, false);
    DrawMPRCenterLines(&control, viewer.get(), dc.get(), 150, 200, 0.0f, RedRef, 0, false);
    const QImage& image = drawn();
    // Row 400 crosses the vertical line well away from the centre at (150, 200). Column 300
    // crosses the horizontal line, which comes from DrawMPRCenterLines alone, since a cut line at
    // angle 0 is vertical.
    EXPECT_EQ(count(image, Red, QRect(0, 400, 400, 1)), GetParam().width);
    EXPECT_EQ(count(image, Red, QRect(300, 0, 1, 500)), GetParam().width);
}

INSTANTIATE_TEST_SUITE_P(Annotations, MprPenWidths,
                         ::testing::Values(MprWidthCase{1, 1, 1}, MprWidthCase{1, 2, 2}, MprWidthCase{4, 1, 4},
                                           MprWidthCase{4, 2, 4}));

TEST_F(MprRenderers, CrossInTheActiveControlsColour)
{
    ScopedGlobal<bool> cross(MPRCross, true);
    // The line is tilted by 45 degrees to keep it clear of the pixels tested straight above, below
    // and beside the centre. The arms of the cross reach 12 pixels out but not 18.
    DrawMPRCutLine(&control, viewer.get(), dc.get(), 200, 250, 45.0f, RedRef, 0, false);
    const QImage& image = drawn();
    const QColor controls = colourOf(drawingtest::ActiveControlsColour);
    for (const QPoint p : {QPoint(200, 238), QPoint(200, 262), QPoint(188, 250), QPoint(212, 250)})
        EXPECT_EQ(image.pixelColor(p), controls) << p.x() << "," << p.y();
    for (const QPoint p : {QPoint(200, 232), QPoint(200, 268), QPoint(182, 250), QPoint(218, 250)})
        EXPECT_EQ(image.pixelColor(p), Grey) << p.x() << "," << p.y();
}

TEST_F(MprRenderers, CentreCirclesOfTenInBlackAndEightInColour)
{
    ScopedGlobal<bool> centre(MPRCenter, true);
    DrawMPRCutLine(&control, viewer.get(), dc.get(), 200, 250, 0.0f, RedRef, 0, false);
    const QImage& image = drawn();
    // Across the centre row: 1 black, 8 coloured, 1 black.
    EXPECT_EQ(count(image, Red, QRect(180, 250, 40, 1)), 8);
    // With x = 194 and 205 grey, the ten pixels run from 195 to 204. The vertical line's own
    // shadow at x = 199 must be hidden under the coloured circle, otherwise more than two pixels
    // would be black.
    EXPECT_EQ(count(image, Qt::black, QRect(180, 250, 40, 1)), 2);
    EXPECT_EQ(image.pixelColor(194, 250), Grey);
    EXPECT_EQ(image.pixelColor(205, 250), Grey);
}

} // namespace
