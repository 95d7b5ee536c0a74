// Drawing, editing and closing annotations with real mouse and key events on
// CT_small: the points a press makes, Ctrl's constraints, the angle's and
// the area's clicks, typing a text, the select and delete tools, the hover
// switch, and the measured values against this test's own reading of the
// file.

#include "GestureTestSupport.h"

#include "ViewerControllerCalls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <vector>

namespace {

using gesturetest::GestureTile;
using viewertest::ScopedGlobal;

class AnnotationGestures : public GestureTile
{
};

TEST_F(AnnotationGestures, APressMakesTheToolsPointsInTheCurrentFrame)
{
    struct Case {
        int32_t tool;
        std::vector<QPoint> points;
    };
    const QPoint p(200, 150);
    const QPoint p2(202, 152);
    const std::vector<Case> cases = {
        {4, {p, p2}}, {5, {p, p2}}, {6, {p, p2}}, {9, {p, p2}}, {21, {p, p2}}, {8, {p}},  {7, {p, p2}},
        {11, {p, p2}}, {10, {p, p}}, {20, {p}},   {16, {}},     {17, {}},     {18, {}},   {19, {}},
    };
    // What the log calls each kind once it is made.
    const std::map<int32_t, std::string> logged = {{4, "line"},  {5, "ellipse"}, {6, "rectangle"}, {7, "distance"},
                                                   {8, "text"},  {9, "arrow"},   {10, "angle"},    {11, "density"},
                                                   {20, "area"}, {21, "export region"}};
    openWith(4);
    for (const Case& c : cases) {
        CurrentMouseTool = MouseTool{c.tool};
        down(p);
        if (c.points.empty()) {
            EXPECT_TRUE(annotations().empty()) << c.tool;
            // The cut-line tools open the drawing state for the drag image only.
            EXPECT_EQ(CurrentAnnotation, nullptr);
            EXPECT_NE(viewer->DrawingBackground, nullptr);
        } else {
            ASSERT_EQ(annotations().size(), 1u) << c.tool;
            auto* made = last<QVAnnotationPointList>();
            EXPECT_EQ(made->GetType(), c.tool);
            EXPECT_EQ(CurrentAnnotation, made);
            ASSERT_EQ(made->GetPointCount(), static_cast<int32_t>(c.points.size())) << c.tool;
            for (size_t i = 0; i < c.points.size(); ++i)
                EXPECT_EQ(input(made, static_cast<int32_t>(i)), c.points[i]) << c.tool;
        }
        // Given a size, as the drag or the typing after the press does.
        if (auto* made = last<QVAnnotationPointList>(); made != nullptr && !c.points.empty()) {
            // An outline gets its second vertex, an angle its second leg.
            if (c.tool == 20 || c.tool == 10)
                made->AddPoint(std::make_unique<QVAnnotationPoint>(p.x() + 40, p.y() + 30));
            if (c.tool == 10) {
                made->GetPoint(0)->x -= 40;
                made->AddPoint(std::make_unique<QVAnnotationPoint>(p.x(), p.y()));
                made->AddPoint(std::make_unique<QVAnnotationPoint>(p.x(), p.y() - 40));
            }
            if (QVAnnotationPoint* second = made->GetPoint(1)) {
                second->x += 40;
                second->y += 30;
            }
            if (auto* text = dynamic_cast<QVAnnotationText*>(made); text != nullptr && c.tool == 8)
                text->SetText("Befund");
        }
        {
            devodirtest::LogCapture log(QV_LOG_INFO);
            viewer->storeAndCloseAnnotation();
            const auto name = logged.find(c.tool);
            if (name != logged.end())
                EXPECT_EQ(log.count("Annotation made: " + name->second + " on image "), 1u) << log.text();
            else
                EXPECT_EQ(log.count("Annotation made: "), 0u) << log.text();
        }
        EXPECT_TRUE(drawingClosed());
        EXPECT_EQ(CurrentMouseTool, MouseTool{c.tool});
        EXPECT_EQ(viewer->DrawingBackground, nullptr);
        annotations().clear();
    }
    // The export rectangle closed without an export folder stayed and said so.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Bitte stellen Sie einen gültigen Export Pfad ein.");
}

// A click (press and release in one place) with every drawing tool, then the
// tool changed as by the band: nothing of no size is kept or logged as made.
// An angle whose first leg got no length begins anew at the next press, so
// a drag after the click measures the angle it draws.
TEST_F(AnnotationGestures, AClickWithADrawingToolStoresNothing)
{
    const QPoint p(200, 150);
    openWith(4);
    for (const MouseToolRow& row : MouseToolRows) {
        if (row.Draws == ToolDrawing::Nothing || row.Draws == ToolDrawing::CutLine ||
            row.Draws == ToolDrawing::Grab)
            continue;
        SCOPED_TRACE(row.AnnotationName);
        CurrentMouseTool = row.Tool;
        devodirtest::LogCapture log(QV_LOG_INFO);
        down(p);
        up(p);
        if (CurrentAnnotation != nullptr)
            viewer->storeAndCloseAnnotation();
        EXPECT_TRUE(annotations().empty());
        EXPECT_EQ(log.count("Annotation made"), 0u) << log.text();
        EXPECT_TRUE(drawingClosed());
        annotations().clear();
    }

    CurrentMouseTool = MouseTool::Angle;
    devodirtest::LogCapture log(QV_LOG_INFO);
    down(p);
    up(p);
    over({260, 150});
    // The first leg from (100, 100) to the right, the second leg up from its end.
    stroke({100, 100}, {{150, 100}, {200, 100}});
    over({200, 100});
    stroke({200, 100}, {{200, 50}, {200, 20}});
    over({260, 150});
    ASSERT_EQ(annotations().size(), 1u);
    EXPECT_EQ(log.count("Annotation made: angle on image "), 1u) << log.text();
    EXPECT_NE(log.text().find("reading 90.00"), std::string::npos) << log.text();
}

// Every tool of the tool table pressed once on the image: a tool that draws
// opens the drawing state; one that draws an annotation makes one with its
// own number as type, a text for the text tool and one that keeps values for
// a measurement; the cut lines and the select tool make none; the other
// tools leave the drawing state closed.
TEST_F(AnnotationGestures, EveryToolsPressDrawsWhatItsRowSays)
{
    const QPoint p(200, 150);
    openWith(4);
    for (const MouseToolRow& row : MouseToolRows) {
        const int32_t type = ToolNumber(row.Tool);
        SCOPED_TRACE(type);
        CurrentMouseTool = row.Tool;
        down(p);
        switch (row.Draws) {
        case ToolDrawing::Nothing:
            EXPECT_TRUE(annotations().empty());
            EXPECT_TRUE(drawingClosed());
            break;
        case ToolDrawing::CutLine:
        case ToolDrawing::Grab:
            EXPECT_TRUE(annotations().empty());
            EXPECT_EQ(LastDrawPoint.X, p.x());
            EXPECT_EQ(LastDrawPoint.Y, p.y());
            EXPECT_NE(viewer->DrawingBackground, nullptr);
            break;
        default: {
            ASSERT_EQ(annotations().size(), 1u);
            const BQVAnnotation* made = annotations().back().get();
            EXPECT_EQ(made, CurrentAnnotation);
            EXPECT_EQ(made->GetType(), type);
            EXPECT_EQ(LastDrawPoint.X, p.x());
            // A shape is a plain point list; a text holds its text, a
            // measurement its values besides.
            const bool holdsText = dynamic_cast<const QVAnnotationText*>(made) != nullptr;
            EXPECT_EQ(holdsText, row.Draws != ToolDrawing::Shape);
            EXPECT_EQ(dynamic_cast<const QVAnnotationFloat*>(made) != nullptr, IsMeasurementType(type));
            break;
        }
        }
        if (CurrentAnnotation != nullptr || !drawingClosed())
            viewer->storeAndCloseAnnotation();
        up(p);
        EXPECT_TRUE(drawingClosed());
        annotations().clear();
        messages.clear();
    }
}

TEST_F(AnnotationGestures, CtrlMakesSquaresAndSnapsLines)
{
    struct Case {
        int32_t tool;
        QPoint from;
        QPoint to;
        QPoint expected;
    };
    const Case cases[] = {
        {6, {100, 100}, {160, 120}, {120, 120}},
        {4, {0, 0}, {100, 30}, {100, 0}},
        {4, {0, 0}, {100, 60}, {60, 60}},
        {4, {0, 0}, {10, 100}, {0, 100}},
    };
    openWith(4);
    for (const Case& c : cases) {
        CurrentMouseTool = MouseTool{c.tool};
        down(c.from, Qt::ControlModifier);
        move(c.to, Qt::ControlModifier);
        auto* drawn = last<QVAnnotationPointList>();
        ASSERT_NE(drawn, nullptr);
        EXPECT_EQ(input(drawn, 1), c.expected) << c.to.x() << "," << c.to.y();
        // The release closes it as a second click, and no hold tool starts
        // from that press.
        up(c.to, Qt::ControlModifier);
        EXPECT_TRUE(drawingClosed());
        EXPECT_FALSE(viewer->ToolExecutionTimer->Enabled());
        EXPECT_EQ(input(drawn, 1), c.expected);
        annotations().clear();
    }
}

TEST_F(AnnotationGestures, MeasuredValuesEqualTheFilesOwn)
{
    openWith(7);
    // Distance: 100 x 60 image pixels.
    stroke({100, 100}, {{300, 200}, {500, 340}});
    auto* distance = last();
    ASSERT_NE(distance, nullptr);
    EXPECT_TRUE(drawingClosed());
    EXPECT_NEAR(distance->GetValue0(),
                std::hypot(100 * file.columnSpacing, 60 * file.rowSpacing), 0.01);
    EXPECT_EQ(viewer->DrawingBackground, nullptr);

    // Angle: two legs meeting at (300, 300), closed by the move after the
    // second release.
    CurrentMouseTool = MouseTool{10};
    stroke({100, 300}, {{200, 300}, {300, 300}});
    auto* angle = last();
    EXPECT_EQ(CurrentAnnotation, angle);
    EXPECT_NE(viewer->DrawingBackground, nullptr);
    over({310, 310});
    EXPECT_EQ(angle->GetDrawStep(), 1);
    EXPECT_EQ(CurrentAnnotation, angle);
    stroke({300, 300}, {{350, 200}, {400, 100}});
    EXPECT_EQ(angle->GetPointCount(), 4);
    EXPECT_EQ(CurrentAnnotation, angle);
    over({410, 110});
    EXPECT_TRUE(drawingClosed());
    const double a = std::atan2(0.0, -200.0);
    const double b = std::atan2(-200.0, 100.0);
    double between = std::fabs(a - b) * 180.0 / M_PI;
    if (between > 180.0)
        between = 360.0 - between;
    EXPECT_NEAR(angle->GetValue0(), between, 0.1);

    // Area: five clicks round a rectangle of 50 x 40 image pixels; the
    // fourth corner shares its X with the start and does not close it.
    CurrentMouseTool = MouseTool{20};
    stroke({100, 100}, {{200, 100}, {300, 100}});
    click({300, 260});
    click({100, 260});
    auto* area = last();
    EXPECT_EQ(CurrentAnnotation, area);
    EXPECT_EQ(area->GetPointCount(), 4);
    click({100, 100});
    EXPECT_TRUE(drawingClosed());
    EXPECT_NEAR(area->GetValue0(), 50 * 40 * file.columnSpacing * file.rowSpacing, 0.01);

    // Density over the ellipse in the box from image pixel (25, 25) to (75, 65).
    CurrentMouseTool = MouseTool{11};
    stroke({100, 100}, {{200, 200}, {300, 260}});
    auto* density = last();
    EXPECT_TRUE(drawingClosed());
    const int32_t x0 = density->GetPoint(0)->imageX / 100;
    const int32_t y0 = density->GetPoint(0)->imageY / 100;
    const int32_t x1 = density->GetPoint(1)->imageX / 100;
    const int32_t y1 = density->GetPoint(1)->imageY / 100;
    EXPECT_EQ(x0, 25);
    EXPECT_EQ(y1, 65);
    const auto expected = file.ellipseStatistics(x0, y0, x1 - x0, y1 - y0);
    EXPECT_NEAR(density->GetValue0(), expected[0], 0.01);
    EXPECT_NEAR(density->GetValue1(), expected[1], 0.01);
    EXPECT_NEAR(density->GetValue2(), expected[2], 0.01);
    EXPECT_NEAR(density->GetValue3(), expected[3], 0.01);

    // The select tool drags the distance by its label (its body): same
    // length.
    CurrentMouseTool = MouseTool{50};
    down({40, 68});
    EXPECT_EQ(CurrentAnnotation, distance);
    EXPECT_EQ(GrabHandle, -1);
    move({50, 78});
    move({70, 88});
    up({70, 88});
    viewer->storeAndCloseAnnotation();
    EXPECT_EQ(input(distance, 0), QPoint(130, 120));
    EXPECT_NEAR(distance->GetValue0(), std::hypot(100 * file.columnSpacing, 60 * file.rowSpacing), 0.01);
}

// The density tool clicked, not dragged, measures no region of a few
// pixels: it leaves no annotation and the point density window shows the
// density at the point, read from the file's own pixels. A drag still makes
// the region.
// The angle's second leg as people draw it after the first leg (100, 300)
// to (300, 300): dragged from the vertex with no move in between (the
// press where the first leg's release left the pointer), from a few pixels
// beside it after a move, or only clicked after a move (the leg then runs
// from the vertex to the click). Each is the angle at the vertex, closed by
// the move after the second release and logged with its reading.
TEST_F(AnnotationGestures, TheSecondLegFromTheVertexMeasuresTheAngleThere)
{
    struct Case {
        const char* name;
        std::vector<QPoint> movesBefore;
        QPoint from;
        std::vector<QPoint> through;
        QPoint end;
        double degrees;
    };
    const Case cases[] = {
        {"dragged from the vertex", {}, {300, 300}, {{350, 250}, {400, 200}}, {400, 200}, 135.0},
        {"dragged from beside the vertex", {{305, 305}}, {305, 305}, {{305, 250}, {300, 200}}, {300, 200}, 90.0},
        {"clicked", {{420, 180}}, {400, 200}, {}, {400, 200}, 135.0},
    };
    openWith(10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stroke({100, 300}, {{200, 300}, {300, 300}});
        auto* angle = last();
        ASSERT_NE(angle, nullptr);
        for (const QPoint& at : c.movesBefore)
            over(at);
        stroke(c.from, c.through);
        EXPECT_EQ(CurrentAnnotation, angle) << "the second leg's press closed the angle";
        ASSERT_EQ(angle->GetPointCount(), 4);
        EXPECT_EQ(input(angle, 3), c.end);
        devodirtest::LogCapture log(QV_LOG_INFO);
        over({c.end.x() + 10, c.end.y() + 10});
        EXPECT_TRUE(drawingClosed());
        EXPECT_NEAR(angle->GetValue0(), c.degrees, 0.01);
        EXPECT_EQ(log.count("Annotation made: angle on image "), 1u) << log.text();
        EXPECT_NE(log.text().find(", reading "), std::string::npos) << log.text();
        annotations().clear();
    }
}

TEST_F(AnnotationGestures, ADensityClickReadsThePointAndLeavesNoRegion)
{
    struct Readout
    {
        QPoint at;
        QPoint pixel;
        int32_t density = 0;
        bool read = false;
    };
    bool windowShown = false;
    std::vector<Readout> readouts;
    using Show = std::function<void(int32_t, int32_t, int32_t, int32_t, int32_t, bool)>;
    ScopedGlobal<std::function<bool()>> shown{ViewerUpCalls.DensityWindowShown, [&windowShown] { return windowShown; }};
    ScopedGlobal<std::function<void()>> opened{ViewerUpCalls.ShowDensityWindow, [&windowShown] { windowShown = true; }};
    ScopedGlobal<Show> written{ViewerUpCalls.ShowDensity,
                               [&readouts](int32_t x, int32_t y, int32_t bitmapX, int32_t bitmapY, int32_t density,
                                           bool read) {
                                   readouts.push_back({QPoint(x, y), QPoint(bitmapX, bitmapY), density, read});
                               }};
    openWith(11);
    struct Case
    {
        QPoint press;
        std::vector<QPoint> moves;
    };
    // A still click, and one whose hand moved a pixel while it pressed.
    const Case clicks[] = {{{200, 152}, {}}, {{100, 100}, {{101, 101}}}};
    for (const Case& c : clicks) {
        SCOPED_TRACE(c.moves.size());
        windowShown = false;
        readouts.clear();
        devodirtest::LogCapture log(QV_LOG_INFO);
        stroke(c.press, c.moves);
        EXPECT_TRUE(annotations().empty());
        EXPECT_TRUE(drawingClosed());
        EXPECT_EQ(viewer->DrawingBackground, nullptr);
        EXPECT_EQ(CurrentMouseTool, MouseTool{11});
        EXPECT_EQ(log.count("Annotation made"), 0u) << log.text();
        EXPECT_TRUE(windowShown);
        ASSERT_FALSE(readouts.empty());
        const Readout& last = readouts.back();
        const QPoint released = c.moves.empty() ? c.press : c.moves.back();
        EXPECT_EQ(last.at, released);
        // 400 %: image pixel (x / 4, y / 4); the mean of its 2 x 2 block.
        const QPoint pixel(released.x() / 4, released.y() / 4);
        EXPECT_EQ(last.pixel, pixel);
        ASSERT_TRUE(last.read);
        const auto value = [this](int32_t x, int32_t y) {
            return file.values[static_cast<size_t>(y) * static_cast<size_t>(file.columns) + static_cast<size_t>(x)];
        };
        const double mean = (value(pixel.x(), pixel.y()) + value(pixel.x() + 1, pixel.y()) +
                             value(pixel.x(), pixel.y() + 1) + value(pixel.x() + 1, pixel.y() + 1)) / 4.0;
        EXPECT_EQ(last.density, static_cast<int32_t>(std::trunc(mean)));
    }
    // Dragged: the region is made and measured as before, and the window
    // is left as it was.
    windowShown = false;
    stroke({100, 100}, {{200, 200}, {300, 260}});
    ASSERT_EQ(annotations().size(), 1u);
    EXPECT_EQ(last()->GetType(), 11);
    EXPECT_TRUE(drawingClosed());
    EXPECT_FALSE(windowShown);
}

TEST_F(AnnotationGestures, AClickOnTheAreasStartClosesItAtOnce)
{
    openWith(20);
    stroke({100, 100}, {{200, 150}, {300, 100}});
    click({200, 300});
    ASSERT_NE(CurrentAnnotation, nullptr);
    EXPECT_NE(viewer->DrawingBackground, nullptr);
    // Within 5 pixels of the start.
    click({103, 97});
    EXPECT_TRUE(drawingClosed());
    auto* area = last<QVAnnotationPointList>();
    EXPECT_EQ(input(area, area->GetPointCount() - 1), QPoint(100, 100));
}

TEST_F(AnnotationGestures, AnAreaByClicksAloneIsOneOutlineClosedOnItsStart)
{
    openWith(20);
    // Each a press and a release without a move: the first click's release
    // lies on the start and does not close the outline.
    const std::vector<QPoint> corners = {{100, 100}, {300, 100}, {300, 260}, {100, 260}};
    for (const QPoint& corner : corners) {
        click(corner);
        over(corner + QPoint(7, 5));
        ASSERT_NE(CurrentAnnotation, nullptr) << "closed after the click at " << corner.x() << "," << corner.y();
        EXPECT_EQ(CurrentMouseTool, MouseTool{20});
    }
    click({100, 100});
    EXPECT_TRUE(drawingClosed());
    ASSERT_EQ(annotations().size(), 1u);
    auto* area = last();
    ASSERT_EQ(area->GetPointCount(), 5);
    for (size_t i = 0; i < corners.size(); ++i)
        EXPECT_EQ(input(area, static_cast<int32_t>(i)), corners[i]);
    EXPECT_EQ(input(area, 4), QPoint(100, 100));
    // 50 x 40 image pixels.
    EXPECT_NEAR(area->GetValue0(), 50 * 40 * file.columnSpacing * file.rowSpacing, 0.01);

    // A second click back on the start makes no outline of a point: the
    // outline stays open for its next corner.
    click({100, 300});
    click({103, 302});
    ASSERT_NE(CurrentAnnotation, nullptr);
    EXPECT_EQ(annotations().size(), 2u);
}

TEST_F(AnnotationGestures, TypedTextEndsWithEnterAtItsSize)
{
    openWith(8);
    click({120, 80});
    auto* text = last<QVAnnotationText>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(CurrentAnnotation, text);
    // The open text keeps its drag image past the release.
    EXPECT_NE(viewer->DrawingBackground, nullptr);
    // Backspace on an empty text leaves it empty.
    key(Qt::Key_Backspace);
    EXPECT_EQ(text->GetText(), "");
    key(Qt::Key_A, "A", Qt::ShiftModifier);
    // Keys without a key code of their own ("ä", ",") type all the same.
    key(Qt::Key_Adiaeresis, QString::fromUtf8("ä"));
    key(Qt::Key_Comma, ",");
    EXPECT_EQ(text->GetText(), "Aä,");
    // A character Windows-1252 cannot hold is not typed.
    key(0, QString::fromUtf8("Ω"));
    EXPECT_EQ(text->GetText(), "Aä,");
    key(Qt::Key_Backspace);
    key(Qt::Key_B, "b");
    EXPECT_EQ(text->GetText(), "Aäb");
    const int32_t width = viewer->TextWidthInAnnotationFont("Aäb");
    const int32_t height = viewer->TextHeightInAnnotationFont("Aäb");
    key(Qt::Key_Return, "\r");
    EXPECT_TRUE(drawingClosed());
    EXPECT_FALSE(viewer->ToolExecutionTimer->Enabled());
    ASSERT_EQ(text->GetPointCount(), 2);
    EXPECT_EQ(input(text, 1), QPoint(120 + width, 80 + height));
    EXPECT_EQ(CurrentMouseTool, MouseTool{8});
}

TEST_F(AnnotationGestures, SelectingNothingOpensTheStateThatTheNextPressOnlyCloses)
{
    openWith(50);
    down({20, 20});
    EXPECT_TRUE(ScreenPointerHidden());
    EXPECT_EQ(CurrentAnnotation, nullptr);
    EXPECT_EQ(LastDrawPoint.X, 20);
    up({20, 20});
    EXPECT_FALSE(ScreenPointerHidden());
    EXPECT_EQ(CurrentMouseTool, MouseTool{50});
    CurrentMouseTool = MouseTool{4};
    click({100, 100});
    EXPECT_TRUE(annotations().empty());
    EXPECT_TRUE(drawingClosed());
    stroke({100, 100}, {{200, 100}});
    EXPECT_EQ(annotations().size(), 1u);
}

TEST_F(AnnotationGestures, DeleteKeyAndDeleteToolRemoveTheAnnotation)
{
    openWith(4);
    stroke({100, 100}, {{300, 100}});
    stroke({100, 300}, {{300, 300}});
    ASSERT_EQ(annotations().size(), 2u);
    BQVAnnotation* second = annotations()[1].get();

    // Hovering a line switches to the select tool; with Ctrl the line tool
    // comes back.
    over({200, 100});
    EXPECT_EQ(CurrentMouseTool, MouseTool{50});
    over({200, 100}, Qt::ControlModifier);
    EXPECT_EQ(CurrentMouseTool, MouseTool{4});

    // Select tool: press on the first, Delete.
    CurrentMouseTool = MouseTool{50};
    down({200, 100});
    up({200, 100});
    ASSERT_NE(CurrentAnnotation, nullptr);
    EXPECT_NE(viewer->DrawingBackground, nullptr);
    key(Qt::Key_Delete);
    EXPECT_EQ(viewer->DrawingBackground, nullptr);
    ASSERT_EQ(annotations().size(), 1u);
    EXPECT_EQ(annotations()[0].get(), second);
    EXPECT_TRUE(drawingClosed());

    // Delete tool: the hover switches to 50, the press removes it.
    CurrentMouseTool = MouseTool{22};
    over({200, 300});
    EXPECT_EQ(CurrentMouseTool, MouseTool{50});
    down({200, 300});
    EXPECT_TRUE(annotations().empty());
    up({200, 300});
    EXPECT_EQ(CurrentMouseTool, MouseTool{22});
    EXPECT_TRUE(drawingClosed());
}

// A line grabbed by the select tool that the line tool's hover gives, and
// dragged, is logged once as moved, not as made (a reader of the log would
// count one annotation too many); a press on it without a move changes
// nothing and logs nothing. The release gives the line tool back, which
// closes the line.
TEST_F(AnnotationGestures, ADraggedAnnotationIsLoggedAsMovedAndAClickedOneNotAtAll)
{
    openWith(4);
    stroke({100, 100}, {{300, 100}});
    ASSERT_EQ(annotations().size(), 1u);
    struct Case {
        const char* name;
        QPoint press;
        std::vector<QPoint> moves;
        size_t movedLines;
    };
    const Case cases[] = {
        {"dragged", {200, 100}, {{200, 120}, {200, 140}}, 1},
        {"clicked", {200, 140}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CurrentMouseTool = MouseTool{4};
        over(c.press);
        ASSERT_EQ(CurrentMouseTool, MouseTool{50});
        devodirtest::LogCapture log(QV_LOG_INFO);
        stroke(c.press, c.moves);
        EXPECT_TRUE(drawingClosed());
        EXPECT_EQ(CurrentMouseTool, MouseTool{4});
        EXPECT_EQ(log.count("Annotation moved: line on image "), c.movedLines) << log.text();
        EXPECT_EQ(log.count("Annotation made"), 0u) << log.text();
    }
    ASSERT_EQ(annotations().size(), 1u);
}

TEST_F(AnnotationGestures, DeleteUnderThePointerToolRemovesItWhereverTheKeyboardIs)
{
    openWith(4);
    stroke({100, 100}, {{300, 100}});
    ASSERT_EQ(annotations().size(), 1u);
    // Another viewer (of another series) is selected and has the keyboard;
    // the pointer tool hovers the line to the select tool, which grabs it
    // without selecting the line's viewer.
    TFORM_MAIN* other = makeViewer(1, Slot + 1);
    form->ViewerGrid->SelectViewport(other, nullptr, false, false);
    CurrentMouseTool = MouseTool{0};
    over({200, 100});
    ASSERT_EQ(CurrentMouseTool, MouseTool{50});
    down({200, 100});
    ASSERT_NE(CurrentAnnotation, nullptr);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(other->PAN_TEMP_1, &del);
    EXPECT_TRUE(annotations().empty());
    EXPECT_TRUE(drawingClosed());
    EXPECT_EQ(viewer->DrawingBackground, nullptr);
    up({200, 100});
    EXPECT_EQ(CurrentMouseTool, MouseTool{0});
}

TEST_F(AnnotationGestures, HitOrderPrefersTheFirstAddedAndUserAnnotations)
{
    openWith(4);
    stroke({100, 200}, {{400, 200}});
    stroke({100, 200}, {{400, 200}});
    int32_t handle = -1;
    EXPECT_EQ(viewer->FindAnnotationAt(Slot, 1, handle, 250, 200), annotations()[0].get());
    // Off the tile: no hit, no pixel read.
    EXPECT_EQ(viewer->FindAnnotationAt(Slot, 1, handle, 250, 5000), nullptr);
    EXPECT_EQ(viewer->FindAnnotationAt(Slot, 1, handle, -1, 200), nullptr);

    // A presentation-state text under a user line loses; a
    // presentation-state line is never found.
    auto& pr = store.GetFrameData(Slot, 1, 0)->PRGraphics;
    auto text = std::make_unique<QVAnnotationText>(AnnotationText);
    text->SetText("PR");
    text->SetFromPresentationState(true);
    text->AddPoint(std::make_unique<QVAnnotationPoint>(-1, -1));
    QVAnnotationPoint::SetImagePosition(text->GetPoint(0), 60, 48);
    BQVAnnotation* prText = text.get();
    pr.push_back(std::move(text));
    auto line = std::make_unique<QVAnnotationPointList>(AnnotationLine);
    line->SetFromPresentationState(true);
    for (int32_t x : {20, 100}) {
        QVAnnotationPoint* point = line->AddPoint(std::make_unique<QVAnnotationPoint>(-1, -1));
        QVAnnotationPoint::SetImagePosition(point, x, 110);
    }
    pr.push_back(std::move(line));
    EXPECT_EQ(viewer->FindAnnotationAt(Slot, 1, handle, 200, 440), nullptr);
    annotations().clear();
    const BQVAnnotation* found = nullptr;
    for (int32_t dy = 0; dy < 20 && found == nullptr; dy += 2)
        found = viewer->FindAnnotationAt(Slot, 1, handle, 244, 194 + dy);
    EXPECT_EQ(found, prText);
}

TEST_F(AnnotationGestures, RightPressClosesAndStartsNothing)
{
    openWith(4);
    down({100, 100});
    move({200, 100});
    ASSERT_NE(CurrentAnnotation, nullptr);
    sendMouse(viewer->PAN_TEMP_1, QEvent::MouseButtonPress, Qt::RightButton, Qt::LeftButton | Qt::RightButton,
              {200, 100}, {});
    EXPECT_TRUE(drawingClosed());
    EXPECT_EQ(annotations().size(), 1u);
    sendMouse(viewer->PAN_TEMP_1, QEvent::MouseButtonRelease, Qt::RightButton, Qt::LeftButton, {200, 100}, {});
    up({200, 100});
    EXPECT_EQ(annotations().size(), 1u);
}

TEST_F(AnnotationGestures, ClosingWithNothingOpenStillRepaintsAndGivesTheToolBack)
{
    openWith(4);
    SavedMouseTool = MouseTool{6};
    ToolRestorePending = true;
    store.GetDataChange(Slot, 1)->CursorMarkShown = true;
    viewer->ScoutRedrawFlag = false;
    viewer->storeAndCloseAnnotation();
    EXPECT_EQ(CurrentMouseTool, MouseTool{6});
    EXPECT_FALSE(store.GetDataChange(Slot, 1)->CursorMarkShown);
    EXPECT_TRUE(viewer->ScoutRedrawFlag);
}

TEST_F(AnnotationGestures, TheDragImageLeavesTheLegendOutAndIsFreedAtTheRelease)
{
    openWith(7);
    store.GetSerieBilder(Slot)->ShowAnnotationLegend = true;
    viewer->OverlayTextOn = true;
    stroke({100, 100}, {{300, 100}});
    viewer->RepaintTiles(0, true);
    const QImage withLegend = tilePicture(viewer);
    CurrentMouseTool = MouseTool{4};
    down({100, 400});
    ASSERT_NE(viewer->DrawingBackground, nullptr);
    // The background holds no legend line: it differs from the tile as
    // painted with the legend, in the legend's corner only.
    const QImage background = viewer->DrawingBackground->Picture();
    bool differs = false;
    for (int32_t y = 0; y < 200 && !differs; ++y)
        for (int32_t x = 256; x < 512 && !differs; ++x)
            differs = background.pixel(x, y) != withLegend.pixel(x, y);
    EXPECT_TRUE(differs);
    up({300, 400});
    EXPECT_EQ(viewer->DrawingBackground, nullptr);
}

TEST_F(AnnotationGestures, APressOnTheControlsCentreCircleMovesTheCentreAndKeepsTheCutLinesAngle)
{
    openWith(50);
    viewer->SyncToMprPointCall = [](TImage*) {};
    // The centre at image pixel (64, 64), tile (256, 256); four tile pixels
    // to an image pixel. The press lies inside the centre circle, off both
    // centre lines and off the cut line.
    QVMPRAnno* control = addControl(64, 64, 45.0f);
    down({262, 252});
    ASSERT_EQ(CurrentAnnotation, control);
    EXPECT_EQ(GrabHandle, MprCentreGrabHandle);
    move({272, 258});
    move({282, 264});
    up({282, 264});
    EXPECT_FLOAT_EQ(control->GetValue0(), 45.0f) << "the cut line turned instead";
    EXPECT_NEAR(control->GetCenter()->imageX, 6900, 100);
    EXPECT_NEAR(control->GetCenter()->imageY, 6700, 100);
    viewer->storeAndCloseAnnotation();
    EXPECT_EQ(GrabHandle, -1);
}

TEST_F(AnnotationGestures, ClosingACutLineSyncsTheReconstructionOnceMore)
{
    openWith(50);
    int32_t syncs = 0;
    viewer->SyncToMprPointCall = [&](TImage* tile) {
        EXPECT_EQ(tile, viewer->PAN_TEMP_1);
        ++syncs;
    };
    // The control's centre at image pixel (64, 64): tile (256, 256).
    QVMPRAnno* control = addControl(64, 64, 45.0f);
    down({262, 252});
    ASSERT_EQ(CurrentAnnotation, control);
    move({282, 264});
    up({282, 264});
    ASSERT_EQ(CurrentAnnotation, control);
    const int32_t whileMoved = syncs;
    EXPECT_GE(whileMoved, 1) << "the drag follows the cut line";
    // Closing it: one more.
    viewer->storeAndCloseAnnotation();
    EXPECT_EQ(syncs, whileMoved + 1);
    EXPECT_TRUE(drawingClosed());

    // Grabbed again, the select tool's second click syncs to the cut line
    // and the close that follows once more.
    const QPoint centre(control->GetCenter()->x, control->GetCenter()->y);
    down(centre + QPoint(6, -4));
    up(centre + QPoint(6, -4));
    ASSERT_EQ(CurrentAnnotation, control) << centre.x() << "," << centre.y();
    const int32_t beforeSecondClick = syncs;
    down({400, 400});
    EXPECT_EQ(syncs, beforeSecondClick + 2);
    EXPECT_TRUE(drawingClosed());
    up({400, 400});

    // Another annotation closes without a sync.
    annotations().clear();
    const int32_t beforeLine = syncs;
    CurrentMouseTool = MouseTool{4};
    stroke({100, 100}, {{300, 100}});
    viewer->storeAndCloseAnnotation();
    EXPECT_EQ(syncs, beforeLine);
}

} // namespace
