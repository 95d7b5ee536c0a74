// Measuring and the magnifier on the demo study with real pointer and key
// events: an area by clicks alone, an annotation deleted with the Delete key
// under the pointer tool, and the magnifier opened by a held and moved left
// button and zoomed by the wheel. The pictures go to
// <build>/screenshots/realinput/measuring-*.png.

#include "DevodirTestSupport.h"
#include "RealInputSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A namespace of its own: the test programs are built in unity batches,
// where the other files' unnamed namespaces are this one's too.
namespace realinput::measuring {

// The lung series' viewport (bottom left); its image left of the
// navigation window, where the drawing goes.
const QRect LungViewport = ViewportArea(2);
const QPoint OnTheLungImage(330, 760);
const QRect DrawingArea(60, 600, 520, 420);
// The side bar's group captions and the rows of a group's tools lie at
// fixed places inside the navigation window.
const QPoint MeasurementGroupCaption(557, 658);
const QPoint FirstGroupTool(570, 156);
constexpr int GroupToolRow = 22;
constexpr int PointerToolRow = 0;
constexpr int ArrowToolRow = 9;
constexpr int AreaToolRow = 7;
constexpr int AngleToolRow = 10;
// The three rows at the end of the group; the first ("Alle Annotationen
// der Serie löschen") deletes every annotation of the selected viewport's
// series.
constexpr int DeleteAllToolRow = 11;
// With "Messungen" open the other groups' captions stand at the foot; the
// "Zoom" group's second entry is the magnifier.
const QPoint ZoomGroupCaption(557, 739);
const QPoint MagnifierEntry(570, 259);

// Pixels in the annotation colours (green-yellow, gold while edited): much
// more green than blue, unlike the grey image and the light blue texts.
int AnnotationColoured(const QImage& screen, const QRect& area)
{
    const QRect inside = area & screen.rect();
    int count = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb p = screen.pixel(x, y);
            count += qGreen(p) >= 100 && qGreen(p) - qBlue(p) >= 60 ? 1 : 0;
        }
    return count;
}

QRect Near(QPoint at, int reach = 10)
{
    return QRect(at - QPoint(reach, reach), QSize(2 * reach + 1, 2 * reach + 1));
}

class RealInputMeasuring : public DemoProgramTest
{
protected:
    void waitForShownStudy() override
    {
        ASSERT_TRUE(WaitUntil([&] { return NavigationWindowAt(display->grab()).has_value(); }, WaitSeconds))
            << "no navigation window";
    }

    // An arrow drawn on the lung image, then "Normaler Cursor" from the
    // navigation window opened over another viewport, which the right click
    // selected and which keeps the keyboard.
    void drawArrowAndTakeThePointerTool(QPoint start, QPoint end, const std::string& picture)
    {
        ASSERT_NO_FATAL_FAILURE(chooseMeasuringTool(ArrowToolRow, picture + "-group"));
        input->drag(1, start, end);
        input->moveTo(QPoint(560, 980));
        const QImage drawn = stillScreen();
        SavePicture(drawn, picture + "-drawn");
        ASSERT_GT(AnnotationColoured(drawn, Near((start + end) / 2)), 5) << "no arrow drawn" << logTail();
        input->click(ViewportArea(1).center(), 3);
        stillScreen();
        const std::optional<QPoint> navigator = NavigationWindowAt(display->grab());
        ASSERT_TRUE(navigator.has_value()) << "no navigation window";
        input->click(*navigator + MeasurementGroupCaption);
        stillScreen();
        input->click(*navigator + FirstGroupTool + QPoint(0, PointerToolRow * GroupToolRow));
        stillScreen();
    }

    // With the left button held on the arrow: Delete, then the release.
    void expectDeleteWithTheButtonHeldRemovesTheArrow(const std::string& picture)
    {
        input->key("Delete");
        QImage shown;
        WaitUntil([&] { return AnnotationColoured(shown = display->grab(), DrawingArea) < 20; }, WaitSeconds);
        input->release(1);
        const QImage deleted = stillScreen();
        SavePicture(deleted, picture);
        EXPECT_LT(AnnotationColoured(deleted, DrawingArea), 20) << "the arrow is still shown" << logTail();
        EXPECT_TRUE(run->logLinesAt("ERROR").empty());
    }

    // A tool of the navigation window's "Messungen" group, then a click on
    // the lung image, which only selects its viewport.
    void chooseMeasuringTool(int row, const std::string& picture)
    {
        const std::optional<QPoint> navigator = NavigationWindowAt(display->grab());
        ASSERT_TRUE(navigator.has_value()) << "no navigation window";
        input->click(*navigator + MeasurementGroupCaption);
        stillScreen();
        SavePicture(display->grab(), picture);
        input->click(*navigator + FirstGroupTool + QPoint(0, row * GroupToolRow));
        stillScreen();
        input->click(OnTheLungImage);
        stillScreen();
    }
};

// The legend's lines of light text in an area: runs of rows holding light
// pixels, apart by at least one row without.
int LightTextLines(const QImage& screen, const QRect& area)
{
    int lines = 0;
    bool inLine = false;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        int lit = 0;
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = screen.pixel(x, y);
            lit += std::min({qRed(p), qGreen(p), qBlue(p)}) >= 150 ? 1 : 0;
        }
        if (lit >= 2 && !inLine)
            ++lines;
        inLine = lit >= 2;
    }
    return lines;
}

TEST_F(RealInputMeasuring, AnAreaByClicksAloneIsOneClosedOutlineWithOneResult)
{
    ASSERT_NO_FATAL_FAILURE(chooseMeasuringTool(AreaToolRow, "measuring-area-group"));
    // The measurement legend at the tile's right edge, below its icons and
    // right of the image.
    const QRect legend(762, 672, 150, 140);
    const QImage before = stillScreen();
    ASSERT_EQ(LightTextLines(before, legend), 0) << "a legend before anything is measured";
    const std::vector<QPoint> corners = {{250, 700}, {450, 700}, {450, 900}, {250, 900}};
    // Each click is taken before the next: a corner's click draws the edge
    // from the corner before, and the last click on the first corner closes
    // the outline.
    input->click(corners.front());
    for (size_t i = 1; i < corners.size(); ++i) {
        input->click(corners[i]);
        const QPoint middle = (corners[i - 1] + corners[i]) / 2;
        ASSERT_TRUE(
            WaitUntil([&] { return AnnotationColoured(display->grab(), Near(middle)) > 5; }, WaitSeconds))
            << "no edge drawn to corner " << i << ": its click or the one before was not taken" << logTail();
    }
    input->click(corners.front());
    EXPECT_TRUE(run->waitForLog("Annotation made: area", WaitSeconds))
        << "the outline did not close" << logTail();
    input->moveTo(QPoint(560, 1000));
    const QImage measured = stillScreen();
    SavePicture(measured, "measuring-area-clicks");
    // Each edge drawn, the closing one from the last corner back to the
    // first included.
    for (size_t i = 0; i < corners.size(); ++i) {
        const QPoint middle = (corners[i] + corners[(i + 1) % corners.size()]) / 2;
        EXPECT_GT(AnnotationColoured(measured, Near(middle)), 5)
            << "no edge between corners " << i << " and " << (i + 1) % corners.size() << logTail();
    }
    EXPECT_EQ(LightTextLines(measured, legend), 1) << "not one measured area in the legend";
    EXPECT_TRUE(run->logLinesAt("ERROR").empty());
}

// Pixels of the look of an annotation being drawn: gold lines and a red
// handle on a point (an area's first corner, where a click closes it). A
// closed one is repainted in green-yellow without the handle.
int OpenLookPixels(const QImage& screen, const QRect& area)
{
    const QRect inside = area & screen.rect();
    int count = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb p = screen.pixel(x, y);
            const bool gold = qRed(p) > qGreen(p) + 25 && qGreen(p) >= 80 && qBlue(p) < 80;
            const bool red = qRed(p) >= 180 && qGreen(p) <= 80 && qBlue(p) <= 80;
            count += gold || red ? 1 : 0;
        }
    return count;
}

// An annotation left open on the lung image, then a right click on another
// viewport: the press closes it, and it is stored, logged and repainted on
// the lung series it was drawn on, never on the series of the viewport
// pressed. An area of three corners not yet closed, and an angle with its
// first leg only.
TEST_F(RealInputMeasuring, AnAnnotationLeftOpenIsClosedOnItsOwnSeriesByAPressOnAnotherViewport)
{
    struct Case
    {
        const char* Name;
        int ToolRow;
        const char* Kind;
        std::vector<QPoint> Clicks;
        std::vector<std::pair<QPoint, QPoint>> Drags;
    };
    const std::vector<Case> cases = {
        {"area", AreaToolRow, "area", {{250, 700}, {450, 700}, {450, 900}}, {}},
        {"angle", AngleToolRow, "angle", {}, {{{250, 950}, {450, 950}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string picture = std::string("measuring-open-") + c.Name;
        ASSERT_NO_FATAL_FAILURE(chooseMeasuringTool(c.ToolRow, picture + "-group"));
        for (const QPoint& at : c.Clicks) {
            input->click(at);
            stillScreen(2);
        }
        for (const auto& [from, to] : c.Drags) {
            input->drag(1, from, to);
            stillScreen(2);
        }
        const QImage open = stillScreen();
        SavePicture(open, picture + "-drawn");
        ASSERT_GT(OpenLookPixels(open, LungViewport), 50) << "no open annotation on the lung image" << logTail();
        input->click(ViewportArea(1).center(), 3);
        const std::string made = std::string("Annotation made: ") + c.Kind + " on image ";
        ASSERT_TRUE(run->waitForLog(made, WaitSeconds))
            << "the open " << c.Kind << " was not closed by the press on another viewport" << logTail();
        const std::vector<std::string> lines = run->logLinesAt("INFO ");
        const auto line = std::find_if(lines.rbegin(), lines.rend(),
                                       [&](const std::string& l) { return l.find(made) != std::string::npos; });
        ASSERT_NE(line, lines.rend());
        EXPECT_NE(line->find(" of series 3 \"Thorax Lunge 5 mm\""), std::string::npos)
            << "stored on another series than the lung image it was drawn on: " << *line;
        input->moveTo(QPoint(560, 1000));
        const QImage closed = stillScreen();
        SavePicture(closed, picture + "-closed");
        EXPECT_LE(OpenLookPixels(closed, LungViewport), 5)
            << "the lung tile still shows the annotation as being drawn" << logTail();
    }
    EXPECT_TRUE(run->logLinesAt("ERROR").empty());
}

TEST_F(RealInputMeasuring, DeleteWithTheButtonHeldUnderThePointerToolRemovesTheArrow)
{
    const QPoint start(200, 700);
    const QPoint end(450, 850);
    ASSERT_NO_FATAL_FAILURE(drawArrowAndTakeThePointerTool(start, end, "measuring-delete"));
    const QPoint shaft = (start + end) / 2;
    input->moveTo(shaft + QPoint(-8, 0));
    input->moveTo(shaft);
    stillScreen(2);
    input->press(1);
    stillScreen(2);
    ASSERT_NO_FATAL_FAILURE(expectDeleteWithTheButtonHeldRemovesTheArrow("measuring-delete-deleted"));
}

// The arrow's end dragged with the pointer tool, then pressed again where the
// drag ended, without a move in between: the press holds the arrow as
// after a move, and Delete removes it.
TEST_F(RealInputMeasuring, DeleteWithTheButtonHeldRightAfterAMoveRemovesTheArrow)
{
    const QPoint start(200, 700);
    const QPoint end(450, 850);
    ASSERT_NO_FATAL_FAILURE(drawArrowAndTakeThePointerTool(start, end, "measuring-moved-delete"));
    input->moveTo(end + QPoint(-8, 0));
    input->moveTo(end);
    stillScreen(2);
    const QPoint moved = end + QPoint(60, -40);
    input->drag(1, end, moved, 6);
    const QImage dragged = stillScreen();
    SavePicture(dragged, "measuring-moved-delete-moved");
    ASSERT_GT(AnnotationColoured(dragged, Near((start + moved) / 2)), 5)
        << "the arrow's end did not move" << logTail();
    input->press(1);
    stillScreen(2);
    ASSERT_NO_FATAL_FAILURE(expectDeleteWithTheButtonHeldRemovesTheArrow("measuring-moved-delete-deleted"));
}

TEST_F(RealInputMeasuring, TheMagnifierOpensForAButtonHeldStillAndThenMoved)
{
    // "Lupe anzeigen", the second entry of the navigation window's "Zoom"
    // group (at the foot of the side bar once "Messungen" is open).
    const std::optional<QPoint> navigator = NavigationWindowAt(display->grab());
    ASSERT_TRUE(navigator.has_value()) << "no navigation window";
    input->click(*navigator + MeasurementGroupCaption);
    stillScreen();
    input->click(*navigator + ZoomGroupCaption);
    stillScreen();
    SavePicture(display->grab(), "measuring-magnifier-group");
    input->click(*navigator + MagnifierEntry);
    stillScreen();
    input->click(OnTheLungImage);
    const QImage before = stillScreen();

    const QPoint from(300, 760);
    const QPoint to(360, 800);
    input->moveTo(from);
    const std::string held = "Button held still: ";
    const size_t holdsBefore = Occurrences(run->log(), held);
    input->press(1);
    // Held still until the program started the hold, then moved: a move
    // before that is a drag of the image.
    ASSERT_TRUE(run->waitForLogCount(held, holdsBefore + 1, WaitSeconds))
        << "the press held still started no hold tool" << logTail();
    for (int step = 1; step <= 6; ++step)
        input->moveTo(from + (to - from) * step / 6);
    std::optional<QRect> window;
    WaitUntil([&] { return (window = input->windowTitled("Lupe anzeigen")).has_value(); }, WaitSeconds);
    const QImage open = stillScreen(2);
    SavePicture(open, "measuring-magnifier-open");
    ASSERT_TRUE(window.has_value()) << "no magnifier" << logTail();
    EXPECT_EQ(window->size(), QSize(300, 300));
    EXPECT_LE((window->center() - to).manhattanLength(), 4);
    // It shows the image enlarged: its part of the screen changed.
    EXPECT_GT(DifferentPixels(before, open, window->adjusted(20, 20, -20, -20)), 20000);

    // Wheel notches with the button still held zoom it further, without a
    // move: its picture changes where it stands.
    const QRect inside = window->adjusted(20, 20, -20, -20);
    input->wheel(-3);
    EXPECT_TRUE(WaitUntil([&] { return DifferentPixels(open, display->grab(), inside) > 5000; }, WaitSeconds))
        << "the magnifier kept its picture after three wheel notches" << logTail();
    SavePicture(stillScreen(2), "measuring-magnifier-wheel");
    EXPECT_EQ(input->windowTitled("Lupe anzeigen"), window) << "the wheel moved the magnifier";
    input->release(1);
    EXPECT_TRUE(WaitUntil([&] { return !input->windowTitled("Lupe anzeigen").has_value(); }, WaitSeconds))
        << "the magnifier stayed after the release";
    EXPECT_TRUE(run->logLinesAt("ERROR").empty());
}

// The side bar's width at the normal text size, as the first start gives
// it; its headers in their colour.
constexpr int SideBarWidth = 234;
const QColor SideBarHeaderColour(75, 147, 167);
// The three rows that once all read "Alle Annotationen Löschen", the last
// of the group.
constexpr int DeleteAllRowCount = 3;

// The text lines of an area: runs of pixel rows with near-white (text)
// pixels, apart by at least one row without.
int TextLinesIn(const QImage& screen, const QRect& area)
{
    int lines = 0;
    bool before = false;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const bool lit = LightPixels(screen, QRect(area.left(), y, area.width(), 1)) > 0;
        lines += lit && !before ? 1 : 0;
        before = lit;
    }
    return lines;
}

// The longest run of the headers' colour along one pixel row of an area.
int LongestHeaderRun(const QImage& screen, const QRect& area)
{
    int longest = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        int run = 0;
        for (int x = area.left(); x <= area.right(); ++x) {
            run = screen.pixelColor(x, y) == SideBarHeaderColour ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    }
    return longest;
}

// "Alle Annotationen Löschen" read "Alle Annotationen Lö…" in three rows
// alike: the side bar's rows show each name whole on two lines where one
// is too short, the "Messungen" group's last three rows on six text lines,
// and the bar keeps its width, so that the navigation window stays as
// narrow as it was over the viewers' images.
TEST_F(RealInputMeasuring, TheDeleteAllRowsShowTheirNameWholeInTheBarsWidth)
{
    const std::optional<QPoint> navigator = NavigationWindowAt(display->grab());
    ASSERT_TRUE(navigator.has_value()) << "no navigation window";
    const std::optional<QRect> window = input->windowTitled("Downloads");
    ASSERT_TRUE(window.has_value()) << "no navigation window";
    input->click(*navigator + MeasurementGroupCaption);
    input->moveTo(QPoint(560, 1000));
    const QImage group = stillScreen();
    const std::string saved = SavePicture(group, "measuring-group-rows");
    const int barRight = window->right();
    const int barLeft = barRight + 1 - SideBarWidth;
    // The headers at the foot span the bar's width.
    const QRect foot(barLeft - 40, navigator->y() + ZoomGroupCaption.y() - 12, SideBarWidth + 40, 25);
    EXPECT_EQ(LongestHeaderRun(group, foot & group.rect()), SideBarWidth) << saved;
    // Right of the icons, left of a scroll bar; from the top of the first of
    // the three rows down, above the headers at the foot.
    const int top = navigator->y() + FirstGroupTool.y() + DeleteAllToolRow * GroupToolRow - GroupToolRow / 2;
    const QRect names(barLeft + 60, top, SideBarWidth - 80, DeleteAllRowCount * 3 * GroupToolRow);
    EXPECT_EQ(TextLinesIn(group, names), 2 * DeleteAllRowCount) << "the names are cut: " << saved;
    EXPECT_TRUE(run->logLinesAt("ERROR").empty());
}

// The measurements' checks whose message boxes wait for the test's answer.
class RealInputMeasuringAsked : public RealInputMeasuring
{
protected:
    ProgramRun::Boxes boxes() const override { return ProgramRun::Boxes::Shown; }

    // The row "Alle Annotationen der Serie löschen" clicked in the
    // navigation window brought back over the lung viewport by a right click
    // off its arrows (which keeps that viewport selected).
    void clickDeleteAllRow(const std::string& picture)
    {
        input->click(QPoint(600, 1040), 3);
        std::optional<QPoint> navigator;
        ASSERT_TRUE(WaitUntil([&] { return (navigator = NavigationWindowAt(display->grab())).has_value(); },
                              WaitSeconds))
            << "no navigation window: " << SavePicture(display->grab(), picture + "-no-navigator");
        input->click(*navigator + MeasurementGroupCaption);
        SavePicture(stillScreen(), picture + "-rows");
        input->click(*navigator + FirstGroupTool + QPoint(0, DeleteAllToolRow * GroupToolRow));
    }

    // The question before the deletion, once shown; none when it did not
    // show within the bound.
    std::optional<QRect> question()
    {
        std::optional<QRect> box;
        WaitUntil([&] { return (box = input->windowTitled(DeleteQuestionTitle)).has_value(); }, WaitSeconds);
        if (box.has_value())
            still(*box);
        return box;
    }

    static inline const std::string DeleteQuestionTitle = "Annotationen löschen";
};

// The row that deletes every annotation of the series asks first when there
// is more than one (one click removed the work of a whole reading, with no
// way back): its default answer, Return, keeps both arrows drawn on the
// lung image; "OK" (Tab, then the space bar) deletes both, and the log says
// what went.
TEST_F(RealInputMeasuringAsked, DeletingAllAnnotationsAsksFirstAndIsLogged)
{
    ASSERT_NO_FATAL_FAILURE(chooseMeasuringTool(ArrowToolRow, "measuring-delete-all-tool"));
    input->drag(1, QPoint(200, 700), QPoint(300, 760));
    ASSERT_TRUE(run->waitForLogCount("Annotation made: arrow", 1, WaitSeconds)) << logTail();
    input->drag(1, QPoint(200, 880), QPoint(330, 930));
    ASSERT_TRUE(run->waitForLogCount("Annotation made: arrow", 2, WaitSeconds)) << logTail();
    input->moveTo(QPoint(560, 1000));
    ASSERT_GT(AnnotationColoured(stillScreen(), DrawingArea), 40) << "no arrows drawn";

    ASSERT_NO_FATAL_FAILURE(clickDeleteAllRow("measuring-delete-all"));
    std::optional<QRect> box = question();
    ASSERT_TRUE(box.has_value()) << "the arrows went without a question: "
                                 << SavePicture(display->grab(), "measuring-delete-all-no-question") << logTail();
    SavePicture(display->grab(*box), "measuring-delete-all-question");
    input->moveTo(box->center());
    input->key("Return");
    ASSERT_TRUE(run->waitForLog("All annotations kept: 2 of series", WaitSeconds))
        << "Return did not keep the annotations" << logTail();
    EXPECT_TRUE(WaitUntil([&] { return !input->windowTitled(DeleteQuestionTitle).has_value(); }, WaitSeconds));
    // Both kept (the image lies under the navigation window now): the
    // deletion below finds both.

    ASSERT_NO_FATAL_FAILURE(clickDeleteAllRow("measuring-delete-all-again"));
    box = question();
    ASSERT_TRUE(box.has_value()) << "no question the second time" << logTail();
    input->moveTo(box->center());
    input->key("Tab");
    input->key("space");
    EXPECT_TRUE(run->waitForLog("All annotations deleted: 2 (2 arrow) on 1 images of series", WaitSeconds))
        << "no log line of what was deleted: " << SavePicture(display->grab(), "measuring-delete-all-ok")
        << logTail();
    SavePicture(stillScreen(), "measuring-delete-all-deleted");
    EXPECT_TRUE(run->logLinesAt("ERROR").empty());
}

// One annotation goes at the row's click without a question.
TEST_F(RealInputMeasuringAsked, DeletingTheOneAnnotationAsksNothing)
{
    ASSERT_NO_FATAL_FAILURE(chooseMeasuringTool(ArrowToolRow, "measuring-delete-one-tool"));
    input->drag(1, QPoint(200, 700), QPoint(300, 760));
    ASSERT_TRUE(run->waitForLogCount("Annotation made: arrow", 1, WaitSeconds)) << logTail();
    ASSERT_NO_FATAL_FAILURE(clickDeleteAllRow("measuring-delete-one"));
    EXPECT_TRUE(run->waitForLog("All annotations deleted: 1 (1 arrow) on 1 images of series", WaitSeconds))
        << "the one arrow was not deleted: " << SavePicture(display->grab(), "measuring-delete-one") << logTail();
    EXPECT_FALSE(input->windowTitled(DeleteQuestionTitle).has_value());
}

} // namespace realinput::measuring
