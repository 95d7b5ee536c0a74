// The draw dispatch through a table of recording renderers: colours and
// positions, other images, the MPR control and its draw part, missing
// points, the results of live draws and a renderer that fails; the
// interactive redraw over the background copy; the legend switch and the
// measurement numbers.

#include "DrawingTestSupport.h"

#include "TImage.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using drawingtest::AnnotationColour;
using drawingtest::DrawingFixture;
using drawingtest::Grey;
using drawingtest::MovingColour;
using viewertest::ScopedGlobal;

// One entry per call a recorder receives. The recorders fill it with positional braces, so the
// order of the members is part of the contract: moving or inserting a field means changing the
// push_back calls below too. Fields a renderer has no argument for stay empty, zero or false.
struct RendererCall {
    std::string renderer;
    // The integer arguments in the order they were passed: coordinates first, then what else the
    // renderer takes as integers, such as the ellipse's a and b, the text's box flag as 1 or 0, or
    // the density's series and image.
    std::vector<int32_t> points;
    COLORREF pen = 0;
    COLORREF fill = 0;
    bool suppressShadow = false;
    std::vector<float> values;   // spacings and zoom, stored values, the MPR angle
    bool live = false;
    TQVString text;
};

// Puts recorders into the dispatch's table for the scope and the real
// renderers back at its end.
class RecordingRenderers
{
public:
    // The table is copied in the initialiser list, before the body overwrites the entries in
    // place. The recorders capture this, so the object must stay at its address while they are
    // installed, which is why copying is deleted below.
    RecordingRenderers() : m_saved(AnnotationRendererTable())
    {
        AnnotationRenderers& t = AnnotationRendererTable();
        // Line, rectangle, arrow and export region share one signature, so one factory makes their
        // recorders. The name is kept as a bare pointer, which holds because string literals are
        // passed in.
        auto twoPoint = [this](const char* name) {
            return [this, name](BQVAnnotation*, QObject*, HDC, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                COLORREF pen, COLORREF fill, bool suppress) {
                calls.push_back({name, {x0, y0, x1, y1}, pen, fill, suppress, {}, false, {}});
            };
        };
        t.Line = twoPoint("line");
        t.Rectangle = twoPoint("rectangle");
        t.Arrow = twoPoint("arrow");
        t.ExportRegion = twoPoint("export");
        // The ellipse takes two more integers than the other two-point shapes. They are appended
        // after the four coordinates, so a test finds them at indexes 4 and 5.
        t.EllipseShape = [this](BQVAnnotation*, QObject*, HDC, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                COLORREF pen, COLORREF fill, int32_t a, int32_t b, bool suppress) {
            calls.push_back({"ellipse", {x0, y0, x1, y1, a, b}, pen, fill, suppress, {}, false, {}});
        };
        // Both MPR renderers get a centre and an angle instead of two points. The angle goes into
        // values, so the points hold just the centre.
        auto mpr = [this](const char* name) {
            return [this, name](BQVAnnotation*, QObject*, HDC, int32_t cx, int32_t cy, float angle, COLORREF pen,
                                COLORREF fill, bool suppress) {
                calls.push_back({name, {cx, cy}, pen, fill, suppress, {angle}, false, {}});
            };
        };
        t.CutLine = mpr("cut line");
        t.CenterLines = mpr("centre lines");
        // The box flag is stored as a fifth number after the two points, and the text itself goes
        // to the last field.
        t.Text = [this](BQVAnnotation*, QObject*, HDC, int32_t x, int32_t y, int32_t x2, int32_t y2, COLORREF pen,
                        COLORREF fill, const TQVString& text, bool drawBox, bool suppress) {
            calls.push_back({"text", {x, y, x2, y2, drawBox ? 1 : 0}, pen, fill, suppress, {}, false, text});
        };
        // The values are recorded as first spacing, second spacing, zoom and stored result, so
        // index 3 is the value the annotation held before the call. The tests rely on these
        // positions.
        t.DistanceMeasure = [this](BQVAnnotation*, QObject*, HDC, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                   COLORREF pen, COLORREF fill, float s1, float s2, float zoom, int32_t zero,
                                   bool live, float stored, bool suppress) {
            calls.push_back({"distance", {x0, y0, x1, y1, zero}, pen, fill, suppress, {s1, s2, zoom, stored}, live, {}});
            // The measuring renderers hand their result back through the global LastMeasurement,
            // not through a return value. This recorder plays that part for live calls alone, so a
            // screen draw leaves the global as it was.
            if (live)
                LastMeasurement[MeasuredDistance] = liveResult;
            // The throw comes after the call is recorded and the result is written. A failing live
            // draw therefore leaves a fresh number in LastMeasurement, and a test can tell whether
            // the dispatch picked it up in spite of the failure.
            if (failing)
                throw std::runtime_error("renderer failed");
        };
        // All four points are recorded, even those the annotation does not have, so the
        // placeholders the dispatch passes for missing ones can be checked. Nothing is written to
        // LastMeasurement here.
        t.AngleMeasure = [this](BQVAnnotation*, QObject*, HDC, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                int32_t x2, int32_t y2, int32_t x3, int32_t y3, COLORREF pen, COLORREF fill,
                                int32_t zero, bool live, float stored, bool suppress) {
            calls.push_back(
                {"angle", {x0, y0, x1, y1, x2, y2, x3, y3, zero}, pen, fill, suppress, {stored}, live, {}});
        };
        // Positions come twice, first where to draw and then in image pixels, followed by the zero
        // argument, series and image. The recorder produces no result itself: a test that wants
        // one puts it into LastMeasurement before drawing.
        t.DensityMeasure = [this](BQVAnnotation*, QObject*, HDC, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                  int32_t ix0, int32_t iy0, int32_t ix1, int32_t iy1, COLORREF pen, COLORREF fill,
                                  int32_t zero, int32_t series, int32_t image, bool live, float v0, float v1, float v2,
                                  float v3, bool suppress) {
            calls.push_back({"density",
                             {x0, y0, x1, y1, ix0, iy0, ix1, iy1, zero, series, image},
                             pen,
                             fill,
                             suppress,
                             {v0, v1, v2, v3},
                             live,
                             {}});
        };
        // The outline arrives as the annotation's point list and not as coordinates, so just its
        // number of points is kept. The pointer is dereferenced and must not be null.
        t.AreaMeasure = [this](BQVAnnotation*, QObject*, HDC, QVAnnotationPointList* outline, COLORREF pen,
                               COLORREF fill, bool live, float stored, bool suppress) {
            calls.push_back({"area", {outline->GetPointCount()}, pen, fill, suppress, {stored}, live, {}});
        };
    }
    // The whole table goes back at once, so an entry that a test replaced itself after
    // construction is undone too. It also runs when an ASSERT leaves the test early.
    ~RecordingRenderers() { AnnotationRendererTable() = m_saved; }
    RecordingRenderers(const RecordingRenderers&) = delete;
    RecordingRenderers& operator=(const RecordingRenderers&) = delete;

    // Calls in the order they came in. The list grows over the whole test, so counts after a
    // second draw include the first unless the test clears it.
    std::vector<RendererCall> calls;
    // What the distance recorder reports as measured in a live call. The other recorders ignore
    // this and the failing flag.
    float liveResult = 0.0f;
    bool failing = false;

private:
    AnnotationRenderers m_saved;
};

// Adds recorders and ready-made annotations to the drawing fixture. As a member, the recorder
// object is installed after the base fixture is built and is gone again before the base is torn
// down.
class DrawDispatch : public DrawingFixture
{
protected:
    // A point placed by the mouse at (x, y), shown at (x + 100, y + 200).
    static std::unique_ptr<QVAnnotationPoint> point(int32_t x, int32_t y)
    {
        // The three kinds of position differ on purpose. For (10, 20) the input position is 10,
        // 20, the screen position 110, 220 and the image position 100, 200, so the recorded
        // numbers show which kind the dispatch chose.
        auto p = std::make_unique<QVAnnotationPoint>(x, y);
        p->screenX = x + 100;
        p->screenY = y + 200;
        p->imageX = x * 10;
        p->imageY = y * 10;
        return p;
    }

    // The points run down a diagonal: two of them are (10, 20) and (20, 30). The type number and
    // the C++ class are chosen separately, so a test can also combine a type with a class that
    // lacks its data.
    template <class T = QVAnnotationFloat>
    std::unique_ptr<T> annotation(int32_t type, int32_t points)
    {
        auto a = std::make_unique<T>(type);
        for (int32_t i = 0; i < points; ++i)
            a->AddPoint(point(10 + 10 * i, 20 + 10 * i));
        return a;
    }

    RecordingRenderers renderers;
};

// The third argument of Draw marks a live draw. It selects the input positions and the moving
// colour; without it the screen positions and the annotation colour are used. A colour set on the
// annotation replaces both default colours, but not the choice of positions.
TEST_F(DrawDispatch, NewAnnotationMovesInTheMovingColourAndRestsInTheAnnotationColour)
{
    auto line = annotation(AnnotationLine, 2);
    line->Draw(viewer.get(), dc.get(), true, false);
    line->Draw(viewer.get(), dc.get(), false, false);
    line->SetColor(RGB(1, 2, 3));
    line->Draw(viewer.get(), dc.get(), true, false);
    line->Draw(viewer.get(), dc.get(), false, false);
    ASSERT_EQ(renderers.calls.size(), 4u);
    EXPECT_EQ(renderers.calls[0].pen, MovingColour);
    EXPECT_EQ(renderers.calls[0].points, (std::vector<int32_t>{10, 20, 20, 30}));
    EXPECT_EQ(renderers.calls[1].pen, AnnotationColour);
    EXPECT_EQ(renderers.calls[1].points, (std::vector<int32_t>{110, 220, 120, 230}));
    EXPECT_EQ(renderers.calls[2].pen, RGB(1, 2, 3));
    EXPECT_EQ(renderers.calls[3].pen, RGB(1, 2, 3));
    for (const RendererCall& c : renderers.calls) {
        EXPECT_EQ(c.renderer, "line");
        EXPECT_EQ(c.fill, 0xFFFFFFu);
        EXPECT_FALSE(c.suppressShadow);
    }
}

// The fourth argument of Draw says the annotation belongs to another image. It brings the moving
// colour although the draw is not live, so the positions are still the screen ones. The
// annotation's own fill colour is kept.
TEST_F(DrawDispatch, AnnotationsOfOtherImagesAreInTheMovingColourWithoutShadows)
{
    auto ellipse = annotation(AnnotationEllipse, 2);
    ellipse->SetFillColor(RGB(9, 9, 9));
    ellipse->Draw(viewer.get(), dc.get(), false, true);
    ASSERT_EQ(renderers.calls.size(), 1u);
    EXPECT_EQ(renderers.calls[0].renderer, "ellipse");
    EXPECT_EQ(renderers.calls[0].pen, MovingColour);
    EXPECT_EQ(renderers.calls[0].fill, RGB(9, 9, 9));
    EXPECT_TRUE(renderers.calls[0].suppressShadow);
    EXPECT_EQ(renderers.calls[0].points, (std::vector<int32_t>{110, 220, 120, 230, 0, 1}));
}

struct TypeCase {
    int32_t type;
    const char* renderer;
};

// The parameter interface is added to the fixture, so each table row runs as a test of its own
// with new recorders and an empty call list.
class DispatchRows : public DrawDispatch, public ::testing::WithParamInterface<TypeCase>
{
};

// With two points each type must reach exactly one renderer, and its name proves which. That
// includes the angle, which draws although two of its four points are missing.
TEST_P(DispatchRows, EachTypeGoesToItsRendererAndNeedsItsPoints)
{
    auto full = annotation(GetParam().type, 2);
    full->Draw(viewer.get(), dc.get(), false, false);
    ASSERT_EQ(renderers.calls.size(), 1u);
    EXPECT_EQ(renderers.calls[0].renderer, GetParam().renderer);
    auto single = annotation(GetParam().type, 1);
    single->Draw(viewer.get(), dc.get(), false, false);
    // Only the text and the area draw with fewer than two points.
    const bool drawsAlone = GetParam().type == AnnotationText || GetParam().type == AnnotationArea;
    // The count includes the call from the full annotation: 2 means the single point was drawn as
    // well, 1 means it was dropped.
    EXPECT_EQ(renderers.calls.size(), drawsAlone ? 2u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Annotations, DispatchRows,
                         ::testing::Values(TypeCase{AnnotationLine, "line"}, TypeCase{AnnotationEllipse, "ellipse"},
                                           TypeCase{AnnotationRectangle, "rectangle"},
                                           TypeCase{AnnotationArrow, "arrow"},
                                           TypeCase{AnnotationExportRegion, "export"},
                                           TypeCase{AnnotationDistance, "distance"},
                                           TypeCase{AnnotationAngle, "angle"},
                                           TypeCase{AnnotationDensity, "density"}, TypeCase{AnnotationArea, "area"},
                                           TypeCase{AnnotationText, "text"}));

// Type 17 stands for a number the dispatch has no renderer for: it is ignored without an error.
// The hidden line is drawn live, so being dragged does not override invisibility.
TEST_F(DrawDispatch, TemporaryAndInvisibleAnnotationsDrawNothing)
{
    annotation(AnnotationTemporary, 2)->Draw(viewer.get(), dc.get(), false, false);
    annotation(17, 2)->Draw(viewer.get(), dc.get(), false, false);
    auto hidden = annotation(AnnotationLine, 2);
    hidden->SetVisible(false);
    hidden->Draw(viewer.get(), dc.get(), true, false);
    EXPECT_TRUE(renderers.calls.empty());
}

TEST_F(DrawDispatch, MprLineColourByDragAndTheDrawPartChoosesTheRenderers)
{
    // The draw part is left at its default for the first two draws. Both renderers run each time,
    // cut line first, which makes four calls.
    QVMPRAnno control(AnnotationMprCutLine, 512, 512);
    // This colour must not show up in the calls: the MPR control uses its own, 0xFF (red in a
    // COLORREF) while dragged and white at rest.
    control.SetColor(RGB(5, 5, 5));
    control.SetValue0(30.0f);
    control.GetCenter()->x = 40;
    control.GetCenter()->y = 50;
    control.GetCenter()->screenX = 140;
    control.GetCenter()->screenY = 150;
    control.Draw(viewer.get(), dc.get(), true, false);
    control.Draw(viewer.get(), dc.get(), false, false);
    ASSERT_EQ(renderers.calls.size(), 4u);
    EXPECT_EQ(renderers.calls[0].renderer, "cut line");
    EXPECT_EQ(renderers.calls[1].renderer, "centre lines");
    EXPECT_EQ(renderers.calls[0].pen, 0xFFu);
    EXPECT_EQ(renderers.calls[0].points, (std::vector<int32_t>{40, 50}));
    EXPECT_EQ(renderers.calls[0].values, (std::vector<float>{30.0f}));
    EXPECT_EQ(renderers.calls[2].pen, 0xFFFFFFu);
    EXPECT_EQ(renderers.calls[3].pen, 0xFFFFFFu);
    EXPECT_EQ(renderers.calls[2].points, (std::vector<int32_t>{140, 150}));

    // The draw part works like a set of bits: 1 is the cut line, 2 the centre lines, and 3 = 1 + 2
    // both, still with the cut line first. 0 and 4 contain neither bit and draw nothing.
    const std::vector<std::pair<int32_t, std::vector<std::string>>> parts{
        {1, {"cut line"}}, {2, {"centre lines"}}, {3, {"cut line", "centre lines"}}, {0, {}}, {4, {}}};
    for (const auto& [part, expected] : parts) {
        // Without this the names from the earlier parts would still be in the list and the
        // comparison would fail from the second part on.
        renderers.calls.clear();
        ScopedGlobal<int32_t> drawPart(MprDrawPart, part);
        control.Draw(viewer.get(), dc.get(), false, false);
        std::vector<std::string> names;
        for (const RendererCall& c : renderers.calls)
            names.push_back(c.renderer);
        EXPECT_EQ(names, expected) << "part " << part;
    }
}

TEST_F(DrawDispatch, MissingAnglePointsAndTextPointHavePlaceholders)
{
    // An angle with two points is one that is still being placed. The dispatch passes -1 for each
    // coordinate of the two missing points, so the renderer can recognise them.
    annotation(AnnotationAngle, 2)->Draw(viewer.get(), dc.get(), true, false);
    auto text = annotation<QVAnnotationText>(AnnotationText, 1);
    text->SetText("Hallo");
    text->Draw(viewer.get(), dc.get(), false, false);
    // The type says text, but a plain point list has no text to give. The dispatch must cope with
    // that and pass an empty string.
    annotation<QVAnnotationPointList>(AnnotationText, 1)->Draw(viewer.get(), dc.get(), false, false);
    ASSERT_EQ(renderers.calls.size(), 3u);
    EXPECT_EQ(renderers.calls[0].points, (std::vector<int32_t>{10, 20, 20, 30, -1, -1, -1, -1, 0}));
    // The missing second point of a text is passed as (1, 1), unlike the -1 of the angle. The last
    // 0 is the box flag.
    EXPECT_EQ(renderers.calls[1].points, (std::vector<int32_t>{110, 220, 1, 1, 0}));
    EXPECT_EQ(renderers.calls[1].text, "Hallo");
    EXPECT_EQ(renderers.calls[2].text, "");
}

// The screen draw comes first on purpose: the stored 3 must survive it. The live draw then
// replaces it with the renderer's 12.5, while the renderer itself was still given the 3.
TEST_F(DrawDispatch, LiveDrawsKeepTheRenderersResultScreenDrawsDoNot)
{
    auto distance = annotation(AnnotationDistance, 2);
    distance->SetValue0(3.0f);
    renderers.liveResult = 12.5f;
    distance->Draw(viewer.get(), dc.get(), false, false);
    EXPECT_FLOAT_EQ(distance->GetValue0(), 3.0f);
    distance->Draw(viewer.get(), dc.get(), true, false);
    EXPECT_FLOAT_EQ(distance->GetValue0(), 12.5f);
    ASSERT_EQ(renderers.calls.size(), 2u);
    EXPECT_FALSE(renderers.calls[0].live);
    EXPECT_TRUE(renderers.calls[1].live);
    EXPECT_FLOAT_EQ(renderers.calls[1].values[3], 3.0f);   // the stored value goes in
}

TEST_F(DrawDispatch, DensityResultsLandInTheirOrder)
{
    auto density = annotation(AnnotationDensity, 2);
    // The density recorder writes no result, so these preset numbers are what the dispatch finds
    // after the call. Four different values make a swapped pair visible: minimum, maximum,
    // deviation and average must land in values 0 to 3 in that order.
    LastMeasurement[MeasuredDensityMin] = -100.0f;
    LastMeasurement[MeasuredDensityMax] = 200.0f;
    LastMeasurement[MeasuredDensityDeviation] = 12.5f;
    LastMeasurement[MeasuredDensityAverage] = 40.25f;
    density->Draw(viewer.get(), dc.get(), true, false);
    EXPECT_FLOAT_EQ(density->GetValue0(), -100.0f);
    EXPECT_FLOAT_EQ(density->GetValue1(), 200.0f);
    EXPECT_FLOAT_EQ(density->GetValue2(), 12.5f);
    EXPECT_FLOAT_EQ(density->GetValue3(), 40.25f);
    ASSERT_EQ(renderers.calls.size(), 1u);
    // The input positions, the image positions, the viewer's series and
    // image.
    EXPECT_EQ(renderers.calls[0].points,
              (std::vector<int32_t>{10, 20, 20, 30, 100, 200, 200, 300, 0, Slot, 1}));
}

// The recorder writes 99 to LastMeasurement and then throws. Draw must keep the exception to
// itself and skip copying the result, so the annotation still holds 7 from before.
TEST_F(DrawDispatch, AFailingRendererLeavesTheOldValues)
{
    auto distance = annotation(AnnotationDistance, 2);
    distance->SetValue0(7.0f);
    renderers.liveResult = 99.0f;
    renderers.failing = true;
    EXPECT_NO_THROW(distance->Draw(viewer.get(), dc.get(), true, false));
    EXPECT_FLOAT_EQ(distance->GetValue0(), 7.0f);
}

// The row spacing is passed first and the column spacing second. The two differ, so an exchange
// would be noticed.
TEST_F(DrawDispatch, DistanceGetsTheSpacingsAndTheUnroundedZoom)
{
    change(1).RowSpacing = 0.75f;
    change(1).ColumnSpacing = 0.5f;
    change(1).FitPercent = 117.1875;
    change(1).ZoomOffset = 1000.0;   // 1 % of the tile width: 5.12 pixels
    annotation(AnnotationDistance, 2)->Draw(viewer.get(), dc.get(), false, false);
    ASSERT_EQ(renderers.calls.size(), 1u);
    EXPECT_FLOAT_EQ(renderers.calls[0].values[0], 0.75f);
    EXPECT_FLOAT_EQ(renderers.calls[0].values[1], 0.5f);
    // The fit percentage plus the zoom offset in pixels: 117.1875 + 5.12 = 122.3075. A zoom cut to
    // a whole number on the way would arrive as 122 and fail here.
    EXPECT_FLOAT_EQ(renderers.calls[0].values[2], 122.3075f);
}

TEST_F(DrawDispatch, NonFiniteValuesDropTheDrawing)
{
    // One entry gets the real cut line renderer, because the failure must come from real drawing
    // code. The centre lines keep their recorder, so an empty call list shows that the dispatch
    // stopped after the first renderer.
    AnnotationRendererTable().CutLine = DrawMPRCutLine;
    QVMPRAnno control(AnnotationMprCutLine, 512, 512);
    control.SetValue0(std::numeric_limits<float>::infinity());
    EXPECT_NO_THROW(control.Draw(viewer.get(), dc.get(), false, false));
    ASSERT_EQ(renderers.calls.size(), 0u);   // the centre lines come after the failed cut line
    EXPECT_EQ(drawn(), canvas(200, 200, Grey));
}

// ---- the interactive redraw ------------------------------------------------------------------

class InteractivePaint : public DrawDispatch
{
protected:
    // Sets up the state in which the legend text is painted, so that a test can switch off one
    // condition at a time. The red tile and blue background tell untouched pixels from wiped ones.
    InteractivePaint()
    {
        store.GetSerieBilder(Slot)->ShowAnnotationLegend = true;
        viewer->OverlayTextOn = true;
        // The tile shows an old stage of the drawing, the background the
        // picture before it.
        viewer->PAN_TEMP_1->SetPicture(canvas(300, 300, QColor(200, 0, 0)));
        background.SetPicture(canvas(300, 300, QColor(0, 0, 200)));
        // A measurement with a value, so that the legend has a line.
        auto distance = std::make_unique<QVAnnotationFloat>(AnnotationDistance);
        distance->SetValue0(42.0f);
        // The measurement moves into the frame's list, where the legend finds it. The line that
        // the tests paint stays outside that list, owned by the fixture.
        store.GetFrameData(Slot, 1, 0)->Annotations.push_back(std::move(distance));
        line = annotation<QVAnnotationPointList>(AnnotationLine, 2);
    }

    // Pixels of the legend's corner (below the untouched top row) that are
    // not the background's.
    int32_t legendPixels()
    {
        // Counts on the tile itself, in columns 150 to 299 and rows 1 to 119. Row 0 is left out
        // because it keeps its red and would always count. The recorders paint nothing, so a pixel
        // that is not blue comes from the text overlay.
        const QImage& tile = viewer->PAN_TEMP_1->Picture();
        int32_t n = 0;
        for (int32_t y = 1; y < 120; ++y)
            for (int32_t x = 150; x < 300; ++x)
                n += tile.pixelColor(x, y) != QColor(0, 0, 200) ? 1 : 0;
        return n;
    }

    TImage background;
    std::unique_ptr<QVAnnotationPointList> line;
};

// Covers the three effects of one Paint call: the tile is wiped from the background, the point's
// image position is recomputed, and the line is drawn as a live draw, with input positions and the
// moving colour.
TEST_F(InteractivePaint, WipesFromTheBackgroundStoresImagePositionsAndDraws)
{
    line->Paint(viewer.get(), viewer->PAN_TEMP_1, &background);
    const QImage& tile = viewer->PAN_TEMP_1->Picture();
    EXPECT_EQ(tile.pixelColor(0, 0), QColor(200, 0, 0));   // the copy starts at (1, 1)
    EXPECT_EQ(tile.pixelColor(1, 1), QColor(0, 0, 200));
    EXPECT_EQ(tile.pixelColor(299, 299), QColor(0, 0, 200));
    ASSERT_EQ(renderers.calls.size(), 1u);
    EXPECT_EQ(renderers.calls[0].points, (std::vector<int32_t>{10, 20, 20, 30}));   // input positions
    EXPECT_EQ(renderers.calls[0].pen, MovingColour);
    // Image positions from the input positions (512 x 512 fitted at 100 %
    // into the 300 x 300 tile... the viewer's mapping), not the ones set.
    EXPECT_NE(line->GetPoint(0)->imageX, 100);
}

TEST_F(InteractivePaint, TextOverlayOnlyWithLegendOverlayNoMagnifierAndNoSuppressingFlag)
{
    // The first paint shows that the legend appears when nothing prevents it. Without this check
    // the zero counts below could pass for the wrong reason.
    line->Paint(viewer.get(), viewer->PAN_TEMP_1, &background);
    EXPECT_GT(legendPixels(), 20) << "the legend's line is drawn";

    // Calling set(true) brings about the condition that suppresses the text and set(false) takes
    // it back. For the first two entries that means writing the opposite value, since those flags
    // allow the text.
    struct Switch {
        const char* name;
        std::function<void(bool)> set;
    };
    const std::vector<Switch> switches{
        {"legend off", [&](bool on) { store.GetSerieBilder(Slot)->ShowAnnotationLegend = !on; }},
        {"overlay hidden", [&](bool on) { viewer->OverlayTextOn = !on; }},
        {"magnifier paint", [&](bool on) { viewer->ScoutInsetSuppressed = on; }},
        {"dose report", [&](bool on) { change(1).DoseReport = on; }},
        {"invalid file", [&](bool on) { change(1).bInvalidFile = on; }},
    };
    for (const Switch& s : switches) {
        s.set(true);
        // Each paint copies the background over the tile first, so text from an earlier paint
        // cannot remain and 0 means that this paint wrote none.
        line->Paint(viewer.get(), viewer->PAN_TEMP_1, &background);
        EXPECT_EQ(legendPixels(), 0) << s.name;
        // Restored before the next entry, so that each condition is tested alone.
        s.set(false);
    }
}

TEST_F(InteractivePaint, NonViewerDoesNothing)
{
    // A plain QObject in place of the viewer ends Paint before its first effect: no wipe, no
    // renderer call, and the image position keeps the 100 that the fixture set (10 * 10).
    QObject other;
    line->Paint(&other, viewer->PAN_TEMP_1, &background);
    EXPECT_EQ(viewer->PAN_TEMP_1->Picture(), canvas(300, 300, QColor(200, 0, 0)));
    EXPECT_TRUE(renderers.calls.empty());
    EXPECT_EQ(line->GetPoint(0)->imageX, 100);
}

// ---- legend switch and numbers -----------------------------------------------------------------

TEST_F(DrawDispatch, LegendSwitchIsTheSeriesOnesWhenLoadedElseTheSetting)
{
    auto distance = annotation(AnnotationDistance, 2);
    QObject other;
    for (const bool setting : {false, true}) {
        ScopedGlobal<bool> legendSetting(AnnoLegend, setting);
        EXPECT_EQ(IsMeasurementLegendOn(distance.get(), &other), setting);
        // Series switch and setting are always given opposite values, so the answer shows which of
        // the two was used.
        store.GetSerieBilder(Slot)->ShowAnnotationLegend = !setting;
        EXPECT_EQ(IsMeasurementLegendOn(distance.get(), viewer.get()), !setting);
        // With no series in the viewer's slot there is no series switch to ask, and the global
        // setting decides, as it does for an object that is not a viewer.
        viewer->SeriesSlot = Slot + 2;   // not loaded
        EXPECT_EQ(IsMeasurementLegendOn(distance.get(), viewer.get()), setting);
        // The slot must be back before the next pass, which again expects the viewer to show the
        // loaded series.
        viewer->SeriesSlot = Slot;
    }
}

// The number is one more than the count of measurements earlier in the list. Distance, angle,
// density and area count; line, text and ellipse do not, but still get the number the next
// measurement would have.
TEST_F(DrawDispatch, MeasurementNumbersCountTheMeasurementsBeforeAsTheLegendDoes)
{
    auto& list = store.GetFrameData(Slot, 1, 0)->Annotations;
    const int32_t types[] = {AnnotationLine, AnnotationDistance, AnnotationText, AnnotationAngle, AnnotationEllipse,
                             AnnotationDensity, AnnotationArea};
    std::vector<BQVAnnotation*> added;
    for (const int32_t type : types) {
        list.push_back(std::make_unique<QVAnnotationFloat>(type));
        // Plain pointers for the lookup; the list owns the objects. They stay valid while the list
        // grows, because the annotations themselves are on the heap and do not move.
        added.push_back(list.back().get());
    }
    // Traced in list order: the line has no measurement before it (1), nor has the distance (1);
    // text and angle follow one (2), ellipse and density two (3), and the area three (4).
    const std::vector<TQVString> expected{"1", "1", "2", "2", "3", "3", "4"};
    for (size_t i = 0; i < added.size(); ++i)
        EXPECT_EQ(GetMeasurementNumber(added[i], viewer.get(), Slot, 1), expected[i]) << i;
    // An annotation that is not in the image's list has no place to count from and gets an empty
    // text, although its type is a measurement. A caller that is not a viewer gets the same.
    QVAnnotationFloat stranger(AnnotationDistance);
    EXPECT_EQ(GetMeasurementNumber(&stranger, viewer.get(), Slot, 1), "");
    QObject other;
    EXPECT_EQ(GetMeasurementNumber(added[1], &other, Slot, 1), "");
}

} // namespace
