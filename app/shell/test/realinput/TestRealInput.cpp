// The demo study read as a person reads it: scripts/run starts the program on
// an X server of its own, and real pointer and key events (XTest) page,
// window, pan and rearrange the viewports. Every check waits on the log or on
// the screen's pixels within a bound, and keeps its pictures under
// <build>/screenshots/realinput/.
//
// The screen of the demo: four viewports in 2 x 2 (topogram, soft tissue,
// lung, coronal), the navigation window over the middle, the menu band
// hidden above the top edge.

#include "DevodirTestSupport.h"
#include "RealInputSupport.h"

#include <gtest/gtest.h>

#include <QColor>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using namespace realinput;

const std::string AllFourSeries = "1,1 2,1 3,1 4,1";
// The lung series' viewport (bottom left) and a point on its image left of
// the navigation window.
const QRect LungViewport = ViewportArea(2);
const QPoint OnTheLungImage(330, 760);
const QRect LungImageArea(0, ScreenHeight / 2, 610, ScreenHeight / 2);
// The navigation window: where it lies (its top-left corner) is found on the
// screen by its light panel (NavigationWindowAt); its study row
// count "(shown/total)", the viewport maps of its four series rows, the
// rows' texts and its close button lie at fixed places inside.
const QRect StudyRowCount(374, 64, 50, 18);
const QRect SeriesRowMaps[4] = {QRect(353, 119, 67, 37), QRect(353, 185, 67, 37), QRect(353, 253, 67, 37),
                                QRect(353, 319, 67, 37)};
const QPoint SeriesRowText[4] = {QPoint(178, 134), QPoint(178, 201), QPoint(178, 267), QPoint(178, 334)};
const QPoint NavigatorClose(638, 9);
// The navigation window's "Messungen" group: its caption at the foot of the
// side bar opens it; its tools then stand one row each from "Normaler
// Cursor" down.
const QPoint MeasurementGroupCaption(557, 658);
const QPoint FirstMeasurementTool(570, 156);
constexpr int MeasurementToolRow = 22;
constexpr int DistanceToolRow = 4;
constexpr int ArrowToolRow = 9;
// The menu band's close button, at the right end of its window buttons.
const QPoint BandClose(1885, 8);
// The exit status of every end of the program.
constexpr int ProgramExitStatus = 157;

std::string Joined(const std::vector<std::string>& texts)
{
    std::string joined;
    for (const std::string& text : texts)
        joined += (joined.empty() ? "" : " ") + text;
    return joined;
}

std::vector<std::string> NonEmptyLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (line.find_first_not_of(" \t\r") != std::string::npos)
            lines.push_back(line);
    return lines;
}

int Grey(QRgb pixel)
{
    return (qRed(pixel) + qGreen(pixel) + qBlue(pixel)) / 3;
}

bool IsGrey(QRgb pixel)
{
    return std::abs(qRed(pixel) - qGreen(pixel)) <= 2 && std::abs(qGreen(pixel) - qBlue(pixel)) <= 2;
}

// Pure yellow pixels on the outer band of an area: the selected viewport's frame.
int FramePixels(const QImage& screen, const QRect& area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const bool edge =
                x - area.left() < 6 || area.right() - x < 6 || y - area.top() < 6 || area.bottom() - y < 6;
            count += edge && (screen.pixel(x, y) & 0xFFFFFFu) == 0xFFFF00u;
        }
    return count;
}

// The glyphs of a line of light text, left to right: its lit pixels
// grouped into pieces that touch side by side (bold glyphs of a small font
// touch their neighbours only at corners), each as a picture of its box.
std::vector<QImage> TextGlyphs(const QImage& screen, const QRect& area)
{
    const auto lit = [&](int x, int y) {
        const QRgb p = screen.pixel(area.left() + x, area.top() + y);
        const int low = std::min({qRed(p), qGreen(p), qBlue(p)});
        const int high = std::max({qRed(p), qGreen(p), qBlue(p)});
        return low >= 150 && high - low <= 40;
    };
    std::vector<int> piece(static_cast<size_t>(area.width() * area.height()), -1);
    std::vector<std::vector<QPoint>> pieces;
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x) {
            if (!lit(x, y) || piece[static_cast<size_t>(y * area.width() + x)] >= 0)
                continue;
            const int id = static_cast<int>(pieces.size());
            pieces.emplace_back();
            std::vector<QPoint> open{QPoint(x, y)};
            piece[static_cast<size_t>(y * area.width() + x)] = id;
            while (!open.empty()) {
                const QPoint at = open.back();
                open.pop_back();
                pieces[static_cast<size_t>(id)].push_back(at);
                for (const QPoint step : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                    const QPoint next = at + step;
                    if (next.x() < 0 || next.y() < 0 || next.x() >= area.width() || next.y() >= area.height())
                        continue;
                    int& mark = piece[static_cast<size_t>(next.y() * area.width() + next.x())];
                    if (mark < 0 && lit(next.x(), next.y())) {
                        mark = id;
                        open.push_back(next);
                    }
                }
            }
        }
    std::vector<std::pair<int, QImage>> glyphs;
    for (const std::vector<QPoint>& points : pieces) {
        if (points.size() < 4)
            continue;
        QRect box;
        for (const QPoint& p : points)
            box |= QRect(p, QSize(1, 1));
        QImage glyph(box.size(), QImage::Format_RGB32);
        glyph.fill(Qt::black);
        for (const QPoint& p : points)
            glyph.setPixel(p - box.topLeft(), 0xFFFFFFFFu);
        glyphs.emplace_back(box.left(), glyph);
    }
    std::sort(glyphs.begin(), glyphs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<QImage> ordered;
    for (auto& [left, glyph] : glyphs)
        ordered.push_back(glyph);
    return ordered;
}

// Whether two glyphs show the same character: the same box within a pixel
// and at most a quarter of their lit pixels apart (the same digit at two
// places differs in its smoothed edges).
bool SameGlyph(const QImage& a, const QImage& b)
{
    if (std::abs(a.width() - b.width()) > 1 || std::abs(a.height() - b.height()) > 1)
        return false;
    int lit = 0;
    int apart = 0;
    for (int y = 0; y < std::max(a.height(), b.height()); ++y)
        for (int x = 0; x < std::max(a.width(), b.width()); ++x) {
            const bool inA = a.valid(x, y) && (a.pixel(x, y) & 0xFFFFFFu) != 0;
            const bool inB = b.valid(x, y) && (b.pixel(x, y) & 0xFFFFFFu) != 0;
            lit += inA || inB ? 1 : 0;
            apart += inA != inB ? 1 : 0;
        }
    return lit > 0 && apart * 4 <= lit;
}

// Whether the count "(n/m)" shows the same digit twice: every series of
// the study shown reads "(4/4)".
bool CountShowsAllShown(const QImage& screen, QPoint navigator)
{
    // The count is the row's last text: the date, time and accession before
    // it may reach into the place, cut short with an ellipsis.
    const std::vector<QImage> glyphs = TextGlyphs(screen, StudyRowCount.translated(navigator));
    const size_t n = glyphs.size();
    return n >= 5 && SameGlyph(glyphs[n - 4], glyphs[n - 2]);
}

// The quarter (0 top left .. 3 bottom right) of a series row's viewport map
// that is marked, or -1 when none stands out.
int MarkedQuarter(const QImage& screen, const QRect& map)
{
    double mean[4] = {0, 0, 0, 0};
    int count[4] = {0, 0, 0, 0};
    for (int y = map.top(); y <= map.bottom(); ++y)
        for (int x = map.left(); x <= map.right(); ++x) {
            const int q =
                (x - map.left() >= map.width() / 2 ? 1 : 0) + (y - map.top() >= map.height() / 2 ? 2 : 0);
            mean[q] += qGreen(screen.pixel(x, y));
            ++count[q];
        }
    for (int q = 0; q < 4; ++q)
        mean[q] /= std::max(1, count[q]);
    const int brightest = static_cast<int>(std::max_element(mean, mean + 4) - mean);
    for (int q = 0; q < 4; ++q)
        if (q != brightest && mean[q] > mean[brightest] - 10)
            return -1;
    return brightest;
}

std::string MarkedQuarters(const QImage& screen, QPoint navigator)
{
    std::vector<std::string> quarters;
    for (const QRect& map : SeriesRowMaps)
        quarters.push_back(std::to_string(MarkedQuarter(screen, map.translated(navigator))));
    return Joined(quarters);
}

// The grey levels of the lung image: the mean of its light tissue and the
// distance from its dark parts, over the pixels `reference` shows light
// (grey 200..250) and dark (20..120); the markers' white stays out.
struct WindowLook {
    double Light = 0;
    double Contrast = 0;
};

WindowLook LookOf(const QImage& screen, const QImage& reference)
{
    double light = 0;
    double dark = 0;
    int lightCount = 0;
    int darkCount = 0;
    for (int y = LungViewport.top() + 40; y < LungViewport.bottom() - 40; ++y)
        for (int x = LungViewport.left() + 10; x < LungImageArea.right(); ++x) {
            const QRgb r = reference.pixel(x, y);
            const QRgb p = screen.pixel(x, y);
            if (!IsGrey(r) || !IsGrey(p))
                continue;
            if (Grey(r) >= 200 && Grey(r) <= 250) {
                light += Grey(p);
                ++lightCount;
            } else if (Grey(r) >= 20 && Grey(r) <= 120) {
                dark += Grey(p);
                ++darkCount;
            }
        }
    WindowLook look;
    if (lightCount > 0 && darkCount > 0) {
        look.Light = light / lightCount;
        look.Contrast = look.Light - dark / darkCount;
    }
    return look;
}

class RealInput : public DemoProgramTest
{
protected:
    // The study is on the screen once the four markers show and the
    // navigation window has painted its rows.
    void waitForShownStudy() override
    {
        ASSERT_TRUE(WaitUntil([&] { return Joined(QuadrantMarkers(grab())) == AllFourSeries; }, WaitSeconds))
            << Joined(QuadrantMarkers(grab()));
    }

    // A left click on the lung image selects its viewport (the wheel's
    // first notch over an unselected viewport only selects it).
    void selectTheLungViewport()
    {
        input->click(OnTheLungImage);
        ASSERT_TRUE(WaitUntil([&] { return FramePixels(grab(), LungViewport) > 1000; }, WaitSeconds))
            << "the lung viewport is not selected";
        stillScreen();
    }

    // A tool of the navigation window's "Messungen" group, then the lung
    // viewport selected with a click (which only selects it).
    void chooseMeasurementTool(int row, const std::string& picture)
    {
        const std::optional<QPoint> navigator = NavigationWindowAt(grab());
        ASSERT_TRUE(navigator.has_value()) << "no navigation window";
        input->click(*navigator + MeasurementGroupCaption);
        stillScreen();
        SavePicture(grab(), picture);
        input->click(*navigator + FirstMeasurementTool + QPoint(0, row * MeasurementToolRow));
        stillScreen();
        selectTheLungViewport();
    }
};

TEST_F(RealInput, TheStartIsQuietAndTheLogHoldsNoWarningOfWhatTheDemoLeavesOut)
{
    // From scripts/run to the first image: at most three lines (today none).
    EXPECT_LE(NonEmptyLines(run->terminal()).size(), 3u) << run->terminal();
    const std::string log = run->log();
    EXPECT_TRUE(run->logLinesAt("ERROR").empty()) << Joined(run->logLinesAt("ERROR"));
    for (const std::string& line : run->logLinesAt("WARN ")) {
        EXPECT_EQ(line.find("Watchdog"), std::string::npos) << line;
        EXPECT_EQ(line.find("omniNames"), std::string::npos) << line;
        EXPECT_EQ(line.find("dcmtk."), std::string::npos) << line;
    }
    EXPECT_EQ(log.find("skipping rest of dataset"), std::string::npos);
    std::vector<std::string> watchdog;
    for (const std::string& line : run->logLinesAt("INFO "))
        if (line.find("The watchdog is not set up") != std::string::npos)
            watchdog.push_back(line);
    EXPECT_EQ(watchdog.size(), 1u) << logTail();
    bool account = false;
    for (const std::string& line : run->logLinesAt("DEBUG"))
        account = account || line.find("Retrieving Account Name...") != std::string::npos;
    EXPECT_TRUE(account) << "the account lines go to the log at DEBUG";
    SavePicture(grab(), "start");
}

// On an X server an OpenGL context loads the driver (the vendor's GLX library
// and, for a software driver, LLVM): a start that shows no page makes none.
TEST_F(RealInput, TheStartLoadsNoOpenGLDriver)
{
    const std::string mapped = run->mappedFiles();
    ASSERT_NE(mapped.find("libQt6Gui"), std::string::npos) << "the program's mappings were not read";
    for (const char* driver : {"libGLX_", "libLLVM", "_dri.so", "libgallium"})
        EXPECT_EQ(mapped.find(driver), std::string::npos) << driver << " is loaded";
}

TEST_F(RealInput, TheWheelAndTheUpArrowStepThroughTheLungSeries)
{
    selectTheLungViewport();
    ASSERT_EQ(MarkerIn(grab(), LungViewport), "3,1");
    input->wheel(2);
    QImage shown;
    EXPECT_TRUE(WaitUntil([&] { return MarkerIn(shown = grab(), LungViewport) == "3,3"; }, WaitSeconds))
        << MarkerIn(shown, LungViewport);
    SavePicture(shown, "wheel-down-twice");
    // A person's next key comes once the screen shows the step.
    stillScreen();
    input->key("Up");
    EXPECT_TRUE(WaitUntil([&] { return MarkerIn(shown = grab(), LungViewport) == "3,2"; }, WaitSeconds))
        << MarkerIn(shown, LungViewport);
    SavePicture(shown, "up-arrow");
    // The other viewports stay where they were.
    const std::vector<std::string> markers = QuadrantMarkers(shown);
    EXPECT_EQ(markers[0], "1,1");
    EXPECT_EQ(markers[1], "2,1");
    EXPECT_EQ(markers[3], "4,1");
}

TEST_F(RealInput, ARightDragSetsTheLungWindowTheWayThePointerGoes)
{
    selectTheLungViewport();
    const QImage before = stillScreen();
    SavePicture(before, "right-drag-before");
    // 200 pixels right raises the centre (a darker picture), 120 down widens
    // the window (less contrast).
    const QPoint start = OnTheLungImage - QPoint(100, 100);
    input->moveTo(start);
    input->press(3);
    for (int i = 1; i <= 10; ++i)
        input->moveTo(start + QPoint(20 * i, 12 * i));
    QImage during;
    const bool changed = WaitUntil(
        [&] { return DifferentPixels(during = grab(), before, LungImageArea) > 5000; }, WaitSeconds);
    SavePicture(during, "right-drag-during");
    input->release(3);
    EXPECT_TRUE(changed) << "the lung viewport did not change during the drag";

    // A busy program paints the drag's last moves after the release, and
    // its screen stays still between two paints: the check waits for the
    // window those moves set, not for a still screen.
    const WindowLook was = LookOf(before, before);
    QImage after;
    WindowLook is;
    WaitUntil(
        [&] {
            is = LookOf(after = grab(), before);
            return is.Light < was.Light - 20 && is.Contrast < was.Contrast - 20;
        },
        WaitSeconds);
    SavePicture(after, "right-drag-after");
    EXPECT_LT(is.Light, was.Light - 20) << "a higher centre darkens the tissue";
    EXPECT_LT(is.Contrast, was.Contrast - 20) << "a wider window lowers the contrast";
    // The C/W texts at the viewport's bottom right changed.
    const QRect windowTexts(LungViewport.right() - 100, LungViewport.bottom() - 50, 100, 50);
    EXPECT_GT(DifferentPixels(after, before, windowTexts), 20);
    // The topogram keeps its window.
    EXPECT_EQ(DifferentPixels(after, before, QRect(0, 0, LungImageArea.width(), ScreenHeight / 2)), 0);
    EXPECT_TRUE(run->logLinesAt("ERROR").empty()) << Joined(run->logLinesAt("ERROR"));
}

TEST_F(RealInput, ALeftDragCarriesTheLungViewportOntoTheTopogram)
{
    SavePicture(grab(), "left-drag-before");
    input->drag(1, OnTheLungImage, OnTheLungImage - QPoint(0, ScreenHeight / 2), 12);
    QImage after;
    const std::string swapped = "3,1 2,1 1,1 4,1";
    EXPECT_TRUE(WaitUntil([&] { return Joined(QuadrantMarkers(after = grab())) == swapped; }, WaitSeconds))
        << Joined(QuadrantMarkers(after)) << (run->finished() ? " (the program ended)" : "") << logTail();
    SavePicture(after, "left-drag-after");
}

TEST_F(RealInput, AMiddleDragPansTheLungImageWithThePointer)
{
    selectTheLungViewport();
    const QImage before = grab();
    ASSERT_NE(MarkerCorner(before, LungViewport), QPoint(-1, -1));
    SavePicture(before, "middle-drag-before");
    // Quick moves past the drag threshold start the pan; from there the
    // image follows the pointer, here to the left (away from the navigation
    // window) and down.
    input->moveTo(OnTheLungImage);
    input->press(2);
    for (int i = 1; i <= 3; ++i)
        input->moveTo(OnTheLungImage + QPoint(-10 * i, 5 * i));
    QPoint was(-1, -1);
    WaitUntil([&] { return (was = MarkerCorner(stillScreen(2), LungViewport)) != QPoint(-1, -1); },
              WaitSeconds);
    const QPoint move(-100, 50);
    for (int i = 1; i <= 5; ++i)
        input->moveTo(OnTheLungImage + QPoint(-30, 15) + move * i / 5);
    QPoint now(-1, -1);
    const bool moved =
        WaitUntil([&] { return (now = MarkerCorner(grab(), LungViewport)) == was + move; }, WaitSeconds);
    input->release(2);
    const QImage after = stillScreen();
    SavePicture(after, "middle-drag-after");
    EXPECT_TRUE(moved) << "the image moved from (" << was.x() << ", " << was.y() << ") to (" << now.x()
                       << ", " << now.y() << ")";
    // Released, the image stays where the pointer left it.
    EXPECT_EQ(MarkerCorner(after, LungViewport), was + move);
    EXPECT_EQ(MarkerIn(after, LungViewport), "3,1");
}

TEST_F(RealInput, PageDownWithEverySeriesShownKeepsThemAndTheNavigatorCountsThem)
{
    const QImage before = grab();
    SavePicture(before, "page-down-before");
    // The navigator counts what the viewers show from the start.
    const std::optional<QPoint> navigator = NavigationWindowAt(before);
    ASSERT_TRUE(navigator.has_value()) << "no navigation window";
    EXPECT_TRUE(CountShowsAllShown(before, *navigator)) << "the study row does not read (4/4)";
    EXPECT_EQ(MarkedQuarters(before, *navigator), "0 1 2 3") << "each series row marks its viewport";

    // The navigation window is a pop-up that closes once it loses the
    // activation it had: closed first, so that only PageDown can bring it.
    input->click(*navigator + NavigatorClose);
    ASSERT_TRUE(WaitUntil([&] { return !NavigationWindowAt(grab()); }, WaitSeconds))
        << "the navigation window did not close";
    selectTheLungViewport();
    SavePicture(grab(), "page-down-selected");
    input->key("Next");
    // A page would show within the bound; here nothing may change, and
    // without a next page the navigation window shows.
    WaitUntil([&] { return NavigationWindowAt(grab()).has_value(); }, WaitSeconds);
    WaitUntil([&] { return Joined(QuadrantMarkers(grab())) != AllFourSeries; }, 2);
    const QImage settled = stillScreen();
    SavePicture(settled, "page-down-after");
    EXPECT_EQ(Joined(QuadrantMarkers(settled)), AllFourSeries);
    const std::optional<QPoint> shown = NavigationWindowAt(settled);
    ASSERT_TRUE(shown.has_value()) << "no navigation window after PageDown" << logTail();
    EXPECT_TRUE(CountShowsAllShown(settled, *shown)) << "the study row does not read (4/4)";
    EXPECT_EQ(MarkedQuarters(settled, *shown), "0 1 2 3") << "each series row marks its viewport";
}

TEST_F(RealInput, TheTopEdgeShowsTheMenuBandAndItsCloseButtonEndsTheProgram)
{
    ASSERT_FALSE(BandShown(grab()));
    input->moveTo(QPoint(ScreenWidth / 2, 0));
    QImage shown;
    EXPECT_TRUE(WaitUntil([&] { return BandShown(shown = grab()); }, WaitSeconds))
        << "no menu band at the top edge";
    SavePicture(shown, "menu-band-shown");
    input->moveTo(QPoint(ScreenWidth / 4, ScreenHeight / 2));
    QImage hidden;
    EXPECT_TRUE(WaitUntil([&] { return !BandShown(hidden = grab()); }, WaitSeconds)) << "the band stays";
    SavePicture(hidden, "menu-band-hidden");

    // The band again, and its close button.
    input->moveTo(QPoint(ScreenWidth / 2, 0));
    ASSERT_TRUE(WaitUntil([&] { return BandShown(grab()); }, WaitSeconds));
    input->moveTo(QPoint(BandClose.x(), 30));
    input->click(BandClose);
    EXPECT_EQ(run->waitForExit(30), ProgramExitStatus) << logTail();
    EXPECT_TRUE(run->logLinesAt("ERROR").empty()) << Joined(run->logLinesAt("ERROR"));
}

// How many pixels of an area differ between two pictures of the screen.
int ChangedPixels(const QImage& a, const QImage& b, const QRect& area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}

TEST_F(RealInput, ADistanceChosenInTheNavigatorIsDrawnWithALeftDrag)
{
    ASSERT_NO_FATAL_FAILURE(chooseMeasurementTool(DistanceToolRow, "distance-tool-group"));
    const QImage before = grab();
    SavePicture(before, "distance-before");

    input->drag(1, QPoint(250, 700), QPoint(450, 800));
    input->moveTo(QPoint(470, 820));
    // The distance's arrow heads, its number and its legend line change a
    // few hundred pixels; a window drag instead of the tool would change the
    // whole image.
    QImage after;
    WaitUntil([&] { return ChangedPixels(before, after = grab(), LungViewport) > 100; }, WaitSeconds);
    after = stillScreen();
    SavePicture(after, "distance-after");
    const int changed = ChangedPixels(before, after, LungViewport);
    EXPECT_GT(changed, 100) << "no distance drawn" << logTail();
    EXPECT_LT(changed, 20000) << "the image itself changed";
    EXPECT_EQ(MarkerIn(after, LungViewport), "3,1");
    EXPECT_TRUE(run->logLinesAt("ERROR").empty()) << Joined(run->logLinesAt("ERROR"));
}

// The pixels of an area in the annotation colours (green-yellow, or gold
// while the annotation is edited), also where a thin line's smoothing halves
// them: strongly green or yellow, unlike the grey image and the light blue
// texts.
int AnnotationPixels(const QImage& screen, const QRect& area)
{
    int count = 0;
    for (int y = std::max(area.top(), 0); y <= std::min(area.bottom(), ScreenHeight - 1); ++y)
        for (int x = std::max(area.left(), 0); x <= std::min(area.right(), ScreenWidth - 1); ++x) {
            const QRgb p = screen.pixel(x, y);
            count += qGreen(p) >= 100 && qGreen(p) - qBlue(p) >= 60 ? 1 : 0;
        }
    return count;
}

// A square of 25 pixels round a point.
QRect Around(QPoint at)
{
    return QRect(at - QPoint(12, 12), QSize(25, 25));
}

TEST_F(RealInput, AnArrowIsDrawnGrabbedByItsEndMovedAndDeleted)
{
    ASSERT_NO_FATAL_FAILURE(chooseMeasurementTool(ArrowToolRow, "arrow-tool-group"));
    // The part of the lung image the arrow is drawn on: inside the
    // viewport's frame, left of the navigation window.
    const QRect drawn(60, 600, 520, 420);
    const QImage before = stillScreen();
    SavePicture(before, "arrow-before");
    ASSERT_LT(AnnotationPixels(before, drawn), 20) << "annotation colours before anything is drawn";

    const QPoint start(200, 700);
    const QPoint end(450, 850);
    input->drag(1, start, end);
    input->moveTo(QPoint(560, 980));
    QImage shown;
    WaitUntil([&] { return AnnotationPixels(shown = grab(), Around(end)) > 10; }, WaitSeconds);
    const QImage drawnArrow = stillScreen();
    SavePicture(drawnArrow, "arrow-drawn");
    EXPECT_GT(AnnotationPixels(drawnArrow, Around(start)), 10) << "no arrow at its start" << logTail();
    EXPECT_GT(AnnotationPixels(drawnArrow, Around(end)), 10) << "no arrow at its end";
    EXPECT_GT(AnnotationPixels(drawnArrow, Around((start + end) / 2)), 5) << "no shaft between";

    // Over the arrow the pointer becomes the select tool; a drag from the
    // end point moves that end alone.
    const QPoint moved(450, 700);
    input->moveTo(end + QPoint(-6, -4));
    input->moveTo(end);
    stillScreen(2);
    input->drag(1, end, moved);
    WaitUntil([&] { return AnnotationPixels(shown = grab(), Around(end)) < 3; }, WaitSeconds);
    const QImage movedArrow = stillScreen();
    SavePicture(movedArrow, "arrow-end-moved");
    EXPECT_LT(AnnotationPixels(movedArrow, Around(end)), 3) << "the end stayed where it was" << logTail();
    EXPECT_GT(AnnotationPixels(movedArrow, Around(moved)), 10) << "the end is not where the drag left it";
    EXPECT_GT(AnnotationPixels(movedArrow, Around(start)), 10) << "the start moved";
    EXPECT_GT(AnnotationPixels(movedArrow, Around((start + moved) / 2)), 5) << "no shaft between";
    EXPECT_LT(AnnotationPixels(movedArrow, Around((start + end) / 2)), 3) << "the old shaft stays";

    // The release gave the arrow tool back, which closed the arrow (the
    // select tool was the hover's, for the one drag). The Delete key removes
    // the arrow being edited: pressed while the select tool holds it.
    const QPoint shaft = (start + moved) / 2;
    input->moveTo(shaft + QPoint(-8, 0));
    input->moveTo(shaft);
    stillScreen(2);
    input->press(1);
    stillScreen(2);
    input->key("Delete");
    WaitUntil([&] { return AnnotationPixels(shown = grab(), drawn) < 20; }, WaitSeconds);
    input->release(1);
    const QImage deleted = stillScreen();
    SavePicture(deleted, "arrow-deleted");
    EXPECT_LT(AnnotationPixels(deleted, drawn), 20) << "the arrow is still shown" << logTail();
    EXPECT_EQ(MarkerIn(deleted, LungViewport), "3,1");
    EXPECT_TRUE(run->logLinesAt("ERROR").empty()) << Joined(run->logLinesAt("ERROR"));
}

TEST_F(RealInput, ADoubleClickOnSeriesThreeShowsItInTheSelectedViewport)
{
    // The top-left viewport selected with a click.
    input->click(ViewportArea(0).center() - QPoint(200, 0));
    QImage selected;
    EXPECT_TRUE(
        WaitUntil([&] { return FramePixels(selected = grab(), ViewportArea(0)) > 1000; }, WaitSeconds));
    const std::optional<QPoint> navigator = NavigationWindowAt(stillScreen());
    ASSERT_TRUE(navigator.has_value()) << "no navigation window";
    input->doubleClick(*navigator + SeriesRowText[2]);
    QImage after;
    EXPECT_TRUE(WaitUntil([&] { return QuadrantMarkers(after = grab())[0] == "3,1"; }, WaitSeconds))
        << Joined(QuadrantMarkers(after));
    SavePicture(after, "double-click-series-3");
}

TEST_F(RealInput, ARightClickOnAnUnselectedTileSelectsItAndOpensTheNavigationWindow)
{
    // The navigation window closed with its own button.
    const std::optional<QPoint> navigator = NavigationWindowAt(grab());
    ASSERT_TRUE(navigator.has_value()) << "no navigation window";
    input->click(*navigator + NavigatorClose);
    QImage closed;
    ASSERT_TRUE(WaitUntil([&] { return !NavigationWindowAt(closed = grab()); }, WaitSeconds))
        << "the navigation window did not close";
    SavePicture(closed, "right-click-before");
    const QRect topLeft = ViewportArea(0);
    ASSERT_LT(FramePixels(closed, topLeft), 100) << "the top-left viewport is selected already";

    input->click(topLeft.center() - QPoint(200, 0), 3);
    QImage after;
    WaitUntil([&] { return FramePixels(after = grab(), topLeft) > 1000 && NavigationWindowAt(after); },
              WaitSeconds);
    after = stillScreen();
    SavePicture(after, "right-click-after");
    EXPECT_GT(FramePixels(after, topLeft), 1000) << "the tile is not selected";
    EXPECT_TRUE(NavigationWindowAt(after).has_value()) << "the navigation window is not open";
}

} // namespace

TEST_F(RealInput, TheShortcutFormOpensFromTheNavigatorOnItsFirstKeyboardPanelAndShowsTheMousePanel)
{
    // "Tastaturbelegung", the sixth entry of the navigation window's
    // "Allgemein" group (opened after "Messungen", whose place is known).
    const std::optional<QPoint> navigator = NavigationWindowAt(grab());
    ASSERT_TRUE(navigator.has_value()) << "no navigation window";
    input->click(*navigator + QPoint(557, 658));
    stillScreen();
    input->click(*navigator + QPoint(557, 75));
    stillScreen();
    SavePicture(grab(), "keyboard-form-group");
    input->click(*navigator + QPoint(570, 210));
    std::optional<QRect> shown;
    ASSERT_TRUE(
        WaitUntil([&] { return (shown = input->windowTitled("Tastaturbelegung")).has_value(); }, WaitSeconds))
        << "no form \"Tastaturbelegung\"" << logTail();
    // The form is as wide as its trees' longest names and its lists'
    // longest functions need. The first row's hot key, in the themed
    // colour, is the run of that colour in its row nearest the form's right
    // edge; it holds "Strg+Q" at its right end. A busy machine maps the form
    // before it paints its panel, so the check waits for that row (and reads
    // the form's place again each time, in case it is still being placed).
    const QColor hotKeyColour(75, 147, 167);
    QImage keyboard;
    QRect firstHotKey;
    const auto firstHotKeyShown = [&] {
        keyboard = grab();
        if (const std::optional<QRect> now = input->windowTitled("Tastaturbelegung"))
            shown = now;
        const int hotKeyTop = shown->top() + 34 + 19;
        int hotKeyRight = shown->right();
        while (hotKeyRight > shown->center().x() &&
               keyboard.pixelColor(hotKeyRight, hotKeyTop + 3) != hotKeyColour)
            --hotKeyRight;
        firstHotKey = QRect(QPoint(hotKeyRight - 167, hotKeyTop), QSize(168, 21));
        return keyboard.pixelColor(firstHotKey.topLeft() + QPoint(3, 3)) == hotKeyColour &&
               LightPixels(keyboard, QRect(firstHotKey.topLeft() + QPoint(100, 2), QSize(66, 17))) > 10;
    };
    EXPECT_TRUE(WaitUntil(firstHotKeyShown, WaitSeconds)) << "no hot key \"Strg+Q\" in the first row" << logTail();
    SavePicture(keyboard, "keyboard-form-cfg1");
    const QPoint form = shown->topLeft();
    EXPECT_EQ(keyboard.pixelColor(firstHotKey.topLeft() + QPoint(3, 3)), hotKeyColour) << logTail();
    EXPECT_GT(LightPixels(keyboard, QRect(firstHotKey.topLeft() + QPoint(100, 2), QSize(66, 17))), 10);
    EXPECT_EQ(LightPixels(keyboard, QRect(firstHotKey.topLeft() + QPoint(2, 2), QSize(60, 17))), 0);

    // The mouse tree's first entry shows the first mouse panel instead.
    input->click(form + QPoint(40, 321));
    QImage mouse;
    WaitUntil([&] { return (mouse = grab()).pixelColor(firstHotKey.topLeft() + QPoint(3, 3)) != hotKeyColour; },
              WaitSeconds);
    SavePicture(mouse, "keyboard-form-mouse");
    EXPECT_NE(mouse.pixelColor(firstHotKey.topLeft() + QPoint(3, 3)), hotKeyColour);
    EXPECT_TRUE(run->logLinesAt("ERROR").empty()) << Joined(run->logLinesAt("ERROR"));
}

// The MPR layout on the landscape monitor: the source with the control top
// right, the coronal view under it, the sagittal view at the bottom, the
// oblique view large on the left.
const QRect MprSourceView(1560, 0, 360, 360);
const QRect MprCoronalView(1560, 360, 360, 360);
const QRect MprSagittalView(1560, 720, 360, 360);
const QRect MprObliqueView(0, 0, 1560, 1080);

// Whether a pixel is one of a control line's: white between the black edges
// that keep the line visible on light tissue.
bool OnControlLine(const QImage& screen, QPoint at, QPoint across)
{
    return (screen.pixel(at) & 0xFFFFFFu) == 0xFFFFFFu && (screen.pixel(at - across) & 0xFFFFFFu) == 0 &&
           (screen.pixel(at + across) & 0xFFFFFFu) == 0;
}

// The column (across (1, 0)) or the row (across (0, 1)) of an area that
// holds the most control line pixels, and their count.
std::pair<int, int> BusiestLine(const QImage& screen, const QRect& area, QPoint across)
{
    const bool columns = across.x() != 0;
    std::pair<int, int> best(-1, 0);
    for (int line = 0; line < (columns ? area.width() : area.height()); ++line) {
        int count = 0;
        for (int along = 0; along < (columns ? area.height() : area.width()); ++along) {
            const QPoint at = area.topLeft() + (columns ? QPoint(line, along) : QPoint(along, line));
            count += OnControlLine(screen, at, across) ? 1 : 0;
        }
        if (count > best.second)
            best = {(columns ? area.left() : area.top()) + line, count};
    }
    return best;
}

// Where the control's centre lines cross in the source view; (-1, -1)
// without a control.
QPoint ControlCentre(const QImage& screen)
{
    const QRect inner = MprSourceView.adjusted(2, 2, -2, -2);
    const auto [x, column] = BusiestLine(screen, inner, QPoint(1, 0));
    const auto [y, row] = BusiestLine(screen, inner, QPoint(0, 1));
    // A centre line crosses most of the view; a text's strokes do not.
    return column >= inner.height() / 2 && row >= inner.width() / 2 ? QPoint(x, y) : QPoint(-1, -1);
}

TEST_F(RealInput, F8OpensTheMprViewsOfTheLungSeriesAndDragsOfTheControlMoveTheirCuts)
{
    selectTheLungViewport();
    const size_t warningsAtStart = run->logLinesAt("WARN ").size();
    // F8: the default key of "MPR Layout 1", the command of the first
    // button of the menu band's "Rekonstruktion" tab, which a user reaches
    // this way while the band is hidden.
    input->key("F8");
    QImage opened;
    ASSERT_TRUE(WaitUntil([&] { return ControlCentre(opened = grab()) != QPoint(-1, -1); }, WaitSeconds))
        << "no MPR control on the source view" << logTail();
    opened = stillScreen(5);
    SavePicture(opened, "mpr-opened");
    const QPoint centre = ControlCentre(opened);
    // The control starts at the source image's centre, in the middle of the
    // view.
    EXPECT_NEAR(centre.x(), MprSourceView.center().x(), 20);
    EXPECT_NEAR(centre.y(), MprSourceView.center().y(), 20);
    // Each reconstruction view shows the phantom's body over a good part of
    // it, not an empty view.
    for (const QRect& view : {MprCoronalView, MprSagittalView, MprObliqueView}) {
        int body = 0;
        for (int y = view.top(); y <= view.bottom(); ++y)
            for (int x = view.left(); x <= view.right(); ++x)
                body += Grey(opened.pixel(x, y)) >= 40 ? 1 : 0;
        EXPECT_GT(body, view.width() * view.height() / 4) << "an empty reconstruction view";
    }

    // The centre circle held and dragged: the centre follows the pointer,
    // and the coronal (row) and sagittal (column) cuts with it.
    const QPoint pressed = centre + QPoint(5, 6);
    input->moveTo(pressed + QPoint(8, 8));
    input->moveTo(pressed);
    stillScreen(2);
    const QPoint move(-60, -40);
    input->drag(1, pressed, pressed + move, 12);
    QImage moved;
    WaitUntil([&] { return ControlCentre(moved = grab()) == centre + move; }, WaitSeconds);
    moved = stillScreen(5);
    SavePicture(moved, "mpr-centre-dragged");
    const QPoint movedCentre = ControlCentre(moved);
    EXPECT_NEAR(movedCentre.x(), centre.x() + move.x(), 2) << "the centre did not follow the pointer" << logTail();
    EXPECT_NEAR(movedCentre.y(), centre.y() + move.y(), 2);
    EXPECT_GT(DifferentPixels(opened, moved, MprCoronalView), 2000) << "the coronal view kept its cut";
    EXPECT_GT(DifferentPixels(opened, moved, MprSagittalView), 2000) << "the sagittal view kept its cut";
    EXPECT_GT(DifferentPixels(opened, moved, MprObliqueView), 20000) << "the oblique view kept its cut";

    // The vertical centre line held by its top end: the centre moves across
    // only, so the sagittal view follows and the coronal view stays.
    const QPoint top(movedCentre.x(), MprSourceView.top() + 20);
    input->moveTo(top + QPoint(0, 10));
    input->moveTo(top);
    stillScreen(2);
    input->drag(1, top, top + QPoint(100, 15), 12);
    QImage across;
    WaitUntil([&] { return ControlCentre(across = grab()).x() == movedCentre.x() + 100; }, WaitSeconds);
    across = stillScreen(5);
    SavePicture(across, "mpr-line-dragged");
    EXPECT_EQ(ControlCentre(across), movedCentre + QPoint(100, 0)) << logTail();
    EXPECT_GT(DifferentPixels(moved, across, MprSagittalView), 2000) << "the sagittal view kept its cut";
    EXPECT_LT(DifferentPixels(moved, across, MprCoronalView), 100) << "the coronal view changed its cut";

    // The middle button held still on the source view places the 3D cursor
    // there: the coronal and sagittal views go through that point, and the
    // control's lines cross at it.
    const QPoint placed = centre + QPoint(-70, 50);
    input->moveTo(placed);
    stillScreen(2);
    input->press(2);
    QImage held;
    const bool followed = WaitUntil(
        [&] { return DifferentPixels(across, held = grab(), MprCoronalView) > 2000; }, WaitSeconds);
    input->release(2);
    EXPECT_TRUE(followed) << "the coronal view did not go to the held point" << logTail();
    QImage cursor;
    WaitUntil([&] { return ControlCentre(cursor = grab()) == placed; }, WaitSeconds);
    cursor = stillScreen(5);
    SavePicture(cursor, "mpr-cursor-placed");
    const QPoint placedCentre = ControlCentre(cursor);
    EXPECT_NEAR(placedCentre.x(), placed.x(), 2) << "the control's lines stayed where they crossed" << logTail();
    EXPECT_NEAR(placedCentre.y(), placed.y(), 2);

    const std::vector<std::string> warnings = run->logLinesAt("WARN ");
    EXPECT_EQ(warnings.size(), warningsAtStart) << Joined(warnings);
    EXPECT_TRUE(run->logLinesAt("ERROR").empty()) << Joined(run->logLinesAt("ERROR"));
}
