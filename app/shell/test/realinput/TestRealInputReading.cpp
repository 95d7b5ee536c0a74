// The reading gestures a radiologist makes on the demo study's lung image
// with real pointer events, one table per program start: distances, angles
// (the second leg from the vertex, from beside it, apart, and as a click),
// areas and density regions, each begun on empty ground and on a point of
// an annotation already there, and a click with every drawing tool, which
// stores nothing. Each row is checked by what its legend line
// reads, as the log names it when the measurement is made or moved. And the
// scout lines on the topogram in each of their modes, stepped with the
// wheel. And a multi-frame image, a series of one image, stepped by the
// wheel from its first notch. At the largest text size, the legend of each
// kind clear of the corner text. The pictures go to
// <build>/screenshots/realinput/reading-*.png.

#include "DevodirTestSupport.h"
#include "RealInputSupport.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

// A namespace of its own: the test programs are built in unity batches,
// where the other files' unnamed namespaces are this one's too.
namespace realinput::reading {

// The rows of the navigation window's "Messungen" group, from "Normaler
// Cursor" (0); the group's caption and its first row from the window's
// top-left corner.
enum class Tool { Line = 1, Ellipse = 2, Rectangle = 3, Distance = 4, Density = 5, Area = 7, Text = 8, Arrow = 9, Angle = 10 };
const QPoint MeasurementGroupCaption(557, 658);
const QPoint FirstGroupTool(570, 156);
constexpr int GroupToolRow = 22;
// A click here selects the lung viewport (bottom left) without drawing: the
// tile's dark ground left of the image, where no row draws.
const QPoint LungGround(60, 1000);
// A point of the lung image no row draws on.
const QPoint EmptyGround(660, 1000);

// One step of a gesture. A drag moves the pointer to its start first,
// which sends no move when the pointer is there already.
struct Step
{
    enum class Kind { Drag, Click, MoveTo };
    Kind What;
    QPoint From;
    QPoint To;
};
Step Drag(QPoint from, QPoint to) { return {Step::Kind::Drag, from, to}; }
Step Click(QPoint at) { return {Step::Kind::Click, at, at}; }
Step MoveTo(QPoint at) { return {Step::Kind::MoveTo, at, at}; }

// A row: its steps with a tool and the log line they must end in, "made" or
// "moved", or none for a row that must store nothing; and what it reads. A length or an area is given in screen
// pixels and compared through the scale the first distance measured; an
// angle in degrees; a density region by the texts its reading holds.
struct Row
{
    const char* Name;
    Tool With;
    std::vector<Step> Steps;
    const char* Logged;
    const char* Kind;
    double Value = 0;
    std::vector<std::string> Holds;
};

class RealInputReading : public DemoProgramTest
{
protected:
    void waitForShownStudy() override
    {
        ASSERT_TRUE(WaitUntil([&] { return NavigationWindowAt(display->grab()).has_value(); }, WaitSeconds))
            << "no navigation window";
    }

    // A tool of the "Messungen" group from the navigation window opened
    // over the top right viewport (away from the lung image), then a click
    // on the lung viewport's ground, which only selects it and closes the
    // window.
    virtual void choose(Tool tool, const std::string& picture)
    {
        input->click(ViewportArea(1).center(), 3);
        std::optional<QPoint> navigator;
        ASSERT_TRUE(WaitUntil(
            [&] {
                return (navigator = NavigationWindowAt(display->grab())).has_value() &&
                       navigator->x() > ViewportArea(1).left();
            },
            WaitSeconds))
            << "no navigation window over the top right viewport: "
            << SavePicture(display->grab(), picture + "-no-navigator");
        navigator = NavigationWindowAt(stillScreen());
        ASSERT_TRUE(navigator.has_value()) << "the navigation window went away";
        input->click(*navigator + MeasurementGroupCaption);
        stillScreen();
        input->click(*navigator + FirstGroupTool + QPoint(0, static_cast<int>(tool) * GroupToolRow));
        stillScreen();
        input->click(LungGround);
        ASSERT_TRUE(WaitUntil([&] { return !NavigationWindowAt(display->grab()).has_value(); }, WaitSeconds))
            << "the navigation window stays over the lung image: "
            << SavePicture(display->grab(), picture + "-navigator-stays");
    }

    void perform(const Step& step)
    {
        switch (step.What) {
        case Step::Kind::Drag:
            input->drag(1, step.From, step.To);
            break;
        case Step::Kind::Click:
            input->click(step.From);
            break;
        case Step::Kind::MoveTo:
            input->moveTo(step.From);
            break;
        }
    }

    // The rows in order, with the tool chosen whenever it changes; the
    // first row measures a horizontal distance, whose reading gives the
    // scale of the lengths and areas after it.
    void runRows(const std::vector<Row>& rows, const std::string& picture)
    {
        std::optional<Tool> chosen;
        double millimetresPerPixel = 0;
        for (const Row& row : rows) {
            SCOPED_TRACE(row.Name);
            if (chosen != row.With) {
                ASSERT_NO_FATAL_FAILURE(choose(row.With, picture + "-" + row.Name));
                chosen = row.With;
            }
            if (row.Logged == nullptr) {
                // Nothing to wait for: a line it made would come at the
                // latest with the next press, before the next row's own.
                for (const Step& step : row.Steps)
                    perform(step);
                stillScreen();
                continue;
            }
            const std::string head = std::string("Annotation ") + row.Logged + ": " + row.Kind + " on image ";
            const size_t seen = Occurrences(run->log(), head);
            for (const Step& step : row.Steps)
                perform(step);
            const std::optional<std::string> reading = NextMeasurementReading(*run, row.Logged, row.Kind, seen);
            if (!reading) {
                ADD_FAILURE() << "no line \"" << head << "\": "
                              << SavePicture(stillScreen(), picture + "-" + row.Name) << logTail();
                continue;
            }
            const std::optional<double> value = ReadingValue(*reading);
            const std::string kind = row.Kind;
            if (kind == "density") {
                // The symbols of the settings end in a blank of their own.
                std::string spaced = *reading;
                spaced.erase(std::unique(spaced.begin(), spaced.end(),
                                         [](char a, char b) { return a == ' ' && b == ' '; }),
                             spaced.end());
                for (const std::string& part : row.Holds)
                    EXPECT_NE(spaced.find(part), std::string::npos) << "reads \"" << *reading << "\"";
            } else if (kind == "angle") {
                ASSERT_TRUE(value.has_value()) << "reads \"" << *reading << "\"";
                EXPECT_NEAR(*value, row.Value, 0.005) << "reads \"" << *reading << "\"";
            } else if (millimetresPerPixel == 0) {
                ASSERT_TRUE(value.has_value()) << "reads \"" << *reading << "\"";
                millimetresPerPixel = *value / row.Value;
                // The 400 mm field fills the tile's 540 rows, or near it.
                EXPECT_GT(millimetresPerPixel, 0.6) << "reads \"" << *reading << "\"";
                EXPECT_LT(millimetresPerPixel, 0.9) << "reads \"" << *reading << "\"";
            } else {
                ASSERT_TRUE(value.has_value()) << "reads \"" << *reading << "\"";
                const double expected = kind == "area" ? row.Value * millimetresPerPixel * millimetresPerPixel
                                                       : row.Value * millimetresPerPixel;
                // An area counts the pixels inside its outline.
                EXPECT_NEAR(*value, expected, expected * (kind == "area" ? 0.04 : 0.01))
                    << "reads \"" << *reading << "\"";
            }
        }
        input->moveTo(LungGround);
        SavePicture(stillScreen(), picture);
        const auto made = std::count_if(rows.begin(), rows.end(), [](const Row& row) {
            return row.Logged != nullptr && std::string(row.Logged) == "made";
        });
        EXPECT_EQ(Occurrences(run->log(), "Annotation made: "), static_cast<size_t>(made))
            << "a click stored an annotation of no size" << logTail();
        EXPECT_TRUE(run->logLinesAt("ERROR").empty()) << logTail();
    }
};

// Lengths: on empty ground, begun where the one before ended (no move
// between, so nothing under the pointer is taken), and begun by moving onto
// an end of the first one, which takes that end along (the pointer over an
// annotation is the select tool). Angles: the second leg dragged from the
// vertex itself, from a few pixels beside it, apart from the first leg
// (towards the legs' far ends), and only clicked (the leg then runs from
// the vertex); the first angle's free end dragged. Areas by clicks on
// empty ground and begun on the first one's corner; density regions in the
// air beside the body, on empty ground and begun on the first one's corner.
TEST_F(RealInputReading, EveryGestureReadsWhatItMeasures)
{
    // A click on empty ground, as made to select a viewer, with each tool:
    // it stores nothing, and an angle begun by it begins anew at the next
    // press.
    auto clicked = [](const char* name, Tool tool) {
        return Row{name, tool, {Click(EmptyGround)}, nullptr, "", 0, {}};
    };
    const std::vector<Row> rows = {
        clicked("line-clicked", Tool::Line),
        clicked("ellipse-clicked", Tool::Ellipse),
        clicked("rectangle-clicked", Tool::Rectangle),
        clicked("text-clicked", Tool::Text),
        clicked("arrow-clicked", Tool::Arrow),
        clicked("area-clicked", Tool::Area),
        clicked("distance-clicked", Tool::Distance),
        {"distance", Tool::Distance, {Drag({240, 1060}, {540, 1060})}, "made", "distance", 300, {}},
        {"distance-on-an-end", Tool::Distance, {Drag({540, 1060}, {540, 1000})}, "made", "distance", 60, {}},
        {"distance-end-moved",
         Tool::Distance,
         {MoveTo({240, 1060}), Drag({240, 1060}, {240, 1000})},
         "moved",
         "distance",
         std::hypot(300.0, 60.0),
         {}},
        clicked("angle-clicked", Tool::Angle),
        {"angle-from-the-vertex",
         Tool::Angle,
         {Drag({240, 700}, {400, 700}), Drag({400, 700}, {400, 620}), MoveTo(LungGround)},
         "made",
         "angle",
         90,
         {}},
        {"angle-beside-the-vertex",
         Tool::Angle,
         {Drag({460, 700}, {600, 700}), MoveTo({604, 704}), Drag({604, 704}, {700, 600}), MoveTo(LungGround)},
         "made",
         "angle",
         135,
         {}},
        {"angle-legs-apart",
         Tool::Angle,
         {Drag({240, 800}, {340, 800}), MoveTo({380, 850}), Drag({380, 850}, {460, 770}), MoveTo(LungGround)},
         "made",
         "angle",
         45,
         {}},
        {"angle-second-leg-clicked",
         Tool::Angle,
         {Drag({500, 800}, {620, 800}), MoveTo({720, 700}), Click({720, 700}), MoveTo(LungGround)},
         "made",
         "angle",
         135,
         {}},
        {"angle-end-moved",
         Tool::Angle,
         {MoveTo({240, 700}), Drag({240, 700}, {320, 780}), MoveTo(LungGround)},
         "moved",
         "angle",
         135,
         {}},
        {"area",
         Tool::Area,
         {Click({250, 880}), Click({350, 880}), Click({350, 980}), Click({250, 980}), Click({250, 880})},
         "made",
         "area",
         100 * 100,
         {}},
        {"area-on-a-corner",
         Tool::Area,
         {Click({250, 880}), Click({480, 880}), Click({480, 830}), Click({250, 830}), Click({250, 880})},
         "made",
         "area",
         230 * 50,
         {}},
        clicked("density-clicked", Tool::Density),
        {"density",
         Tool::Density,
         {Drag({240, 605}, {320, 665})},
         "made",
         "density",
         0,
         {"Min -1000.00 HU", "Max -1000.00 HU", "Ab. 0.00 HU"}},
        {"density-on-a-corner",
         Tool::Density,
         {Drag({320, 665}, {260, 625})},
         "made",
         "density",
         0,
         {"Min -1000.00 HU", "Max -1000.00 HU", "Ab. 0.00 HU"}},
    };
    runRows(rows, NameInRun("reading-gestures"));
}

// The navigation window, pinned, stays open at its place in the middle of
// the screen while the lung image (bottom left) is measured: it covers the
// viewport's top right corner, where the legend stands. The legend moves
// beside the window, at its rows, and reads there; when the window closes
// it goes back to its place.
TEST_F(RealInputReading, TheLegendStandsBesideTheNavigationWindowAtItsUsualPlace)
{
    const std::optional<QPoint> navigator = NavigationWindowAt(display->grab());
    ASSERT_TRUE(navigator.has_value()) << "no navigation window";
    // Pinned, as a person keeps it open while working in the viewers.
    input->click(*navigator + NavigatorPin);
    stillScreen();
    input->click(*navigator + MeasurementGroupCaption);
    stillScreen();
    input->click(*navigator + FirstGroupTool + QPoint(0, static_cast<int>(Tool::Distance) * GroupToolRow));
    stillScreen();
    input->click(LungGround);
    const QImage before = stillScreen();
    ASSERT_TRUE(NavigationWindowAt(before).has_value())
        << "the navigation window closed: " << SavePicture(before, "reading-legend-no-navigator");
    input->drag(1, QPoint(240, 1060), QPoint(540, 1060));
    ASSERT_TRUE(run->waitForLog("Annotation made: distance", WaitSeconds)) << logTail();
    input->moveTo(LungGround);
    const QImage after = stillScreen();
    const std::string saved = SavePicture(after, NameInRun("reading-legend-beside-the-navigation-window"));
    ASSERT_TRUE(NavigationWindowAt(after).has_value()) << "the navigation window closed: " << saved;
    ASSERT_LE((*NavigationWindowAt(after) - *navigator).manhattanLength(), 4)
        << "the navigation window left its place: " << saved;
    // The legend's rows of the lung viewport, left of the window: its text
    // in the overlay's light blue, which the grey image has nowhere.
    const QRect beside(250, 620, navigator->x() - 250, 120);
    const auto textPixels = [&](const QImage& screen) {
        int count = 0;
        for (int y = beside.top(); y <= beside.bottom(); ++y)
            for (int x = beside.left(); x <= beside.right(); ++x)
                count += OverlayTextPixel(screen.pixel(x, y)) ? 1 : 0;
        return count;
    };
    EXPECT_GT(textPixels(after), textPixels(before) + 40) << "no legend beside the navigation window: " << saved;

    // The window closed by its close button: the legend goes back to its
    // place, and nothing of it is left beside where the window was.
    input->click(*NavigationWindowAt(after) + NavigatorPin + QPoint(41, 0));
    ASSERT_TRUE(WaitUntil([&] { return !NavigationWindowAt(display->grab()).has_value(); }, WaitSeconds))
        << "the close button left the navigation window open: "
        << SavePicture(display->grab(), NameInRun("reading-legend-navigator-stays"));
    EXPECT_TRUE(WaitUntil([&] { return textPixels(display->grab()) <= textPixels(before) + 10; }, WaitSeconds))
        << "the legend stays where the navigation window was: "
        << SavePicture(display->grab(), NameInRun("reading-legend-after-the-navigation-window"));
    SavePicture(stillScreen(), NameInRun("reading-legend-back-at-its-place"));
    EXPECT_TRUE(run->logLinesAt("ERROR").empty()) << logTail();
}

// At the largest text size the lung viewport's corner texts and the legend
// of one measurement of each kind (seven lines) fill most of its height:
// the legend, which stood where the bottom right corner text begins ("4:
// Ab. ... HU" over "Kernel:"), moves clear of it, and that corner reads as
// before the measurements.
class RealInputReadingLarge : public RealInputReading
{
protected:
    std::string settings() const override { return SettingsAtTextSize(22); }

    // The navigation window in large letters is too wide for the top right
    // viewport: it opens in the middle of the screen, its "Messungen"
    // caption low on its right, the group's rows 33 pixels apart under the
    // captions above it once it is open.
    void choose(Tool tool, const std::string& picture) override
    {
        const QPoint caption(826, 877);
        const QPoint firstTool(805, 240);
        constexpr int toolRow = 33;
        input->click(ViewportArea(1).center(), 3);
        std::optional<QRect> navigator;
        ASSERT_TRUE(WaitUntil([&] { return (navigator = input->windowTitled(NavigatorTitle)).has_value(); },
                              WaitSeconds))
            << "no navigation window: " << SavePicture(display->grab(), picture + "-no-navigator");
        stillScreen();
        navigator = input->windowTitled(NavigatorTitle);
        ASSERT_TRUE(navigator.has_value()) << "the navigation window went away";
        input->click(navigator->topLeft() + caption);
        stillScreen();
        input->click(navigator->topLeft() + firstTool + QPoint(0, static_cast<int>(tool) * toolRow));
        stillScreen();
        input->click(LungGround);
        ASSERT_TRUE(WaitUntil([&] { return !input->windowTitled(NavigatorTitle).has_value(); }, WaitSeconds))
            << "the navigation window stays over the lung image: "
            << SavePicture(display->grab(), picture + "-navigator-stays");
    }

    const std::string NavigatorTitle = "Downloads";
};

TEST_F(RealInputReadingLarge, TheLegendOfEveryKindStandsClearOfTheCornerText)
{
    ASSERT_NO_FATAL_FAILURE(choose(Tool::Distance, NameInRun("reading-large")));
    input->moveTo(LungGround);
    const QImage before = stillScreen();
    // The bottom right corner text of the lung viewport: from the leftmost
    // of its letters to the tile's frame, over its lowest five lines.
    const QRect lung = ViewportArea(2);
    const QRect corner(lung.right() - 300, lung.bottom() - 200, 296, 196);
    int left = corner.right();
    for (int y = corner.top(); y <= corner.bottom(); ++y)
        for (int x = corner.left(); x <= corner.right(); ++x)
            if (OverlayTextPixel(before.pixel(x, y)))
                left = std::min(left, x);
    ASSERT_LT(left, corner.right()) << "no corner text: " << SavePicture(before, NameInRun("reading-large-before"));
    const std::vector<Row> rows = {
        {"distance", Tool::Distance, {Drag({240, 1060}, {540, 1060})}, "made", "distance", 300, {}},
        {"angle",
         Tool::Angle,
         {Drag({240, 700}, {400, 700}), Drag({400, 700}, {400, 620}), MoveTo(LungGround)},
         "made",
         "angle",
         90,
         {}},
        {"area",
         Tool::Area,
         {Click({250, 880}), Click({350, 880}), Click({350, 980}), Click({250, 980}), Click({250, 880})},
         "made",
         "area",
         100 * 100,
         {}},
        {"density",
         Tool::Density,
         {Drag({240, 605}, {320, 665})},
         "made",
         "density",
         0,
         {"Min -1000.00 HU", "Max -1000.00 HU", "Ab. 0.00 HU"}},
    };
    const std::string picture = NameInRun("reading-large-legend");
    runRows(rows, picture);
    const QImage after = stillScreen();
    // The letters' black copies and smoothed edges reach two pixels out.
    const QRect text(left - 2, corner.top(), corner.right() - left + 3, corner.height());
    // A letter written over them changes the corner's pixels from light
    // blue to black or back; the smoothing of a letter drawn again may move
    // an edge pixel's shade a little.
    QRect changed;
    int count = 0;
    for (int y = text.top(); y <= text.bottom(); ++y)
        for (int x = text.left(); x <= text.right(); ++x) {
            const QRgb a = before.pixel(x, y);
            const QRgb b = after.pixel(x, y);
            if (std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                          std::abs(qBlue(a) - qBlue(b))}) > 64) {
                changed |= QRect(x, y, 1, 1);
                ++count;
            }
        }
    EXPECT_EQ(count, 0) << "the legend is written over the corner text from x " << left << " at " << changed.x()
                        << "," << changed.y() << " " << changed.width() << "x" << changed.height() << ": "
                        << SavePicture(after, picture + "-over-the-corner");
}

// ---- scout lines ------------------------------------------------------------------

// The scout lines' colours: olive for the lines, green for the active one,
// alone or smoothed into the image under them; the grey image and the
// light blue texts are neither.
bool LinePixel(QRgb pixel)
{
    return qBlue(pixel) < qGreen(pixel) - 30 && std::max(qRed(pixel), qGreen(pixel)) > 40;
}

bool ActiveLinePixel(QRgb pixel)
{
    return qGreen(pixel) - qRed(pixel) > 80 && qGreen(pixel) - qBlue(pixel) > 80;
}

// The lines across an area: runs of pixel rows of which a third holds line
// pixels (the lines cross the topogram from side to side), and the middle
// row of the active line's run (-1 without one).
struct ScoutLines
{
    int Count = 0;
    int ActiveRow = -1;
};

ScoutLines LinesIn(const QImage& picture)
{
    ScoutLines lines;
    bool before = false;
    int activeRows = 0;
    int activeSum = 0;
    for (int y = 0; y < picture.height(); ++y) {
        int lined = 0;
        int active = 0;
        for (int x = 0; x < picture.width(); ++x) {
            lined += LinePixel(picture.pixel(x, y)) ? 1 : 0;
            active += ActiveLinePixel(picture.pixel(x, y)) ? 1 : 0;
        }
        const bool line = lined > picture.width() / 3;
        lines.Count += line && !before ? 1 : 0;
        before = line;
        if (active > picture.width() / 3) {
            ++activeRows;
            activeSum += y;
        }
    }
    lines.ActiveRow = activeRows > 0 ? activeSum / activeRows : -1;
    return lines;
}

// A mode of the scout lines as the settings give it at the start: the
// source's lines all or only the first, the last and the active one, drawn
// at once or after the scrolling pauses, on the scout series only or on
// every series they cross.
struct ScoutMode
{
    const char* Name;
    bool AllLines;
    bool Later;
    bool OnAllSeries;
};

class RealInputScoutModes : public DemoProgramTest, public ::testing::WithParamInterface<ScoutMode>
{
protected:
    std::string settings() const override
    {
        return std::string("[ViewerSettings]\r\nUseDatabase=0\r\nKVHttpPort=0\r\nScoutAllLines=") +
               (GetParam().AllLines ? "1" : "0") + "\r\nScoutRedrawAsynchrone=" + (GetParam().Later ? "1" : "0") +
               "\r\nScoutScanlinesAllImages=" + (GetParam().OnAllSeries ? "1" : "0") + "\r\n";
    }

    void waitForShownStudy() override
    {
        ASSERT_TRUE(WaitUntil([&] { return MarkerIn(display->grab(), ViewportArea(2)) != "none"; }, WaitSeconds))
            << "the lung series is not shown" << logTail();
    }

    // The lines the topogram (top left) shows; the image's part of the
    // viewport, left of the navigation window.
    ScoutLines topogramLines() { return LinesIn(display->grab(Topogram)); }

    const QRect Topogram = QRect(220, 40, 400, 460);
};

// The lung image clicked makes its slice the source: the topogram shows the
// lines of the mode with the active one on the first slice; six wheel
// notches over the lung image move the active line six slices down, the
// others staying.
TEST_P(RealInputScoutModes, TheTopogramShowsTheLinesOfTheModeAndFollowsTheWheel)
{
    const std::string picture = NameInRun(std::string("reading-scout-") + GetParam().Name);
    // The first slice is first line and active line at once; the last is
    // the fortieth. All lines of the 40 slices are every second one
    // (ReduceVisibleScanlines), the first, the last and the active one.
    const int first = GetParam().AllLines ? 20 : 2;
    const int stepped = GetParam().AllLines ? 21 : 3;
    input->click(QPoint(330, 760));
    ScoutLines lines;
    const bool shown = WaitUntil([&] { return (lines = topogramLines()).Count >= first; }, WaitSeconds);
    SavePicture(stillScreen(), picture + "-clicked");
    ASSERT_TRUE(shown) << "the topogram shows " << lines.Count << " lines, not " << first << logTail();
    lines = LinesIn(still(Topogram));
    if (GetParam().AllLines)
        EXPECT_GE(lines.Count, first);
    else
        EXPECT_EQ(lines.Count, first);
    ASSERT_GE(lines.ActiveRow, 0) << "no active line";
    const int firstRow = lines.ActiveRow;

    input->wheel(6);
    // The slices lie 5 mm apart on the topogram's 400 mm field, the 540
    // rows of its tile: six slices 40 rows down.
    ScoutLines after;
    const bool followed = WaitUntil(
        [&] {
            after = topogramLines();
            return after.ActiveRow > firstRow + 25 &&
                   (GetParam().AllLines ? after.Count >= stepped : after.Count == stepped);
        },
        WaitSeconds);
    SavePicture(stillScreen(), picture + "-wheel");
    EXPECT_TRUE(followed) << "after six notches " << after.Count << " lines, the active one at row "
                          << after.ActiveRow << " (first at " << firstRow << ")" << logTail();
    EXPECT_LT(after.ActiveRow, firstRow + 45);
    if (GetParam().OnAllSeries) {
        // The coronal series (bottom right) crosses the lung's slices too.
        EXPECT_GE(LinesIn(display->grab(QRect(1300, 600, 290, 460))).Count, 2)
            << "no lines on the coronal series: " << picture;
    }
    EXPECT_TRUE(run->logLinesAt("ERROR").empty()) << logTail();
}

INSTANTIATE_TEST_SUITE_P(Modes, RealInputScoutModes,
                         ::testing::Values(ScoutMode{"AllLines", true, false, false},
                                           ScoutMode{"FirstLastActive", false, false, false},
                                           ScoutMode{"FirstLastActiveLater", false, true, false},
                                           ScoutMode{"FirstLastActiveOnAllSeries", false, false, true}),
                         [](const ::testing::TestParamInfo<ScoutMode>& info) { return info.param.Name; });

// ---- a multi-frame image -------------------------------------------------------------

constexpr int MultiFrameCount = 19;

// pydicom's MR_small made a multi-frame image: its pixels in 19 frames,
// each moved three columns further round than the one before, so that every
// frame differs; a series description long enough to reach the middle of
// a tile of the 2 x 2 layout, where the frame counter stands.
bool WriteMultiFrameMr(const std::string& path, std::string& error)
{
    DcmFileFormat file;
    if (!file.loadFile(devodirtest::pydicomFile("MR_small.dcm").c_str()).good()) {
        error = "MR_small.dcm (package python3-pydicom) cannot be read";
        return false;
    }
    DcmDataset& data = *file.getDataset();
    const Uint16* pixels = nullptr;
    unsigned long count = 0;
    Uint16 rows = 0;
    Uint16 columns = 0;
    if (!data.findAndGetUint16Array(DCM_PixelData, pixels, &count).good() ||
        !data.findAndGetUint16(DCM_Rows, rows).good() || !data.findAndGetUint16(DCM_Columns, columns).good() ||
        count < static_cast<unsigned long>(rows) * columns) {
        error = "MR_small.dcm holds no pixels of its size";
        return false;
    }
    std::vector<Uint16> frames;
    frames.reserve(static_cast<size_t>(MultiFrameCount) * rows * columns);
    for (int frame = 0; frame < MultiFrameCount; ++frame)
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                frames.push_back(pixels[r * columns + (c + 3 * frame) % columns]);
    const bool written =
        data.putAndInsertUint16Array(DCM_PixelData, frames.data(), static_cast<unsigned long>(frames.size())).good() &&
        data.putAndInsertString(DCM_NumberOfFrames, std::to_string(MultiFrameCount).c_str()).good() &&
        data.putAndInsertString(DCM_SeriesDescription, "Multiframe Serie mit langer Beschreibung eines MR").good() &&
        file.saveFile(path.c_str(), EXS_LittleEndianExplicit).good();
    if (!written)
        error = "the multi-frame copy cannot be written to " + path;
    return written;
}

// A folder holding one multi-frame image opened at the start, in the 2 x 2
// layout: its viewport is the selected one, and the first wheel notch over
// its image shows the next frame (the first notch only selected it, though
// it was drawn as selected, and the counter stayed at 1/19).
TEST(RealInputMultiFrame, TheFirstWheelNotchShowsTheNextFrame)
{
    ASSERT_TRUE(DesktopToolsInstalled());
    ASSERT_TRUE(devodirtest::SetupPydicomFile(devodirtest::pydicomFile("MR_small.dcm")));
    devodirtest::TempFolder folder("devodir-realinput-multiframe");
    std::string error;
    ASSERT_TRUE(WriteMultiFrameMr(folder.file("MULTIFRAME.dcm"), error)) << error;
    XDisplay display;
    ASSERT_TRUE(display.running()) << "Xvfb (or its window manager) did not start";
    Input input(display);
    ProgramRun run(display, "[ViewerSettings]\r\nUseDatabase=0\r\nKVHttpPort=0\r\n", {"PATH:" + folder.path()});
    const std::string picture = NameInRun("reading-multiframe");
    // The image in the top left viewport, left of the navigation window.
    const QRect image(240, 120, 360, 380);
    ASSERT_TRUE(WaitUntil([&] { return LitPixels(display.grab(image), QRect(0, 0, 360, 380)) > 20000; }, 90))
        << "the multi-frame image is not shown: " << SavePicture(display.grab(), picture + "-not-shown")
        << run.logTail();
    input.moveTo(QPoint(300, 300));
    QImage before = display.grab(image);
    WaitUntil(
        [&] {
            QImage next = display.grab(image);
            const bool same = next == before;
            before = std::move(next);
            return same;
        },
        3, 250);
    SavePicture(display.grab(), picture + "-first-frame");

    input.wheel(1);
    const bool stepped = WaitUntil(
        [&] { return DifferentPixels(before, display.grab(image), QRect(0, 0, image.width(), image.height())) > 5000; },
        WaitSeconds);
    SavePicture(display.grab(), picture + "-one-notch");
    EXPECT_TRUE(stepped) << "the first wheel notch did not show the next frame" << run.logTail();
    EXPECT_TRUE(run.logLinesAt("ERROR").empty()) << run.logTail();
}

} // namespace realinput::reading
