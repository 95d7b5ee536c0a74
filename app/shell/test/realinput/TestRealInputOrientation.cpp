// The menu band's two mirror buttons on the demo's lung image, clicked with
// real pointer events: "Bilder horizontal Spiegeln" exchanges left and
// right, "Bilder vertikal Spiegeln" top and bottom, and the orientation
// letters at the edges move with the picture. F8's views of the lung
// series: the small views' texts stand apart, and the oblique view is not
// named after an axis plane. And the lung image printed
// into a PDF file from the print window: the page read back carries the
// image with its patient and study texts and the page number; the print
// window stays in front of the navigation window through the drag onto its
// page and clicks on the viewers.

#include "DevodirTestSupport.h"
#include "RealInputSupport.h"

#include <gtest/gtest.h>

#include <QColor>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>
#include <unistd.h>

// Named apart from the other real-input files, which one unity source may
// join.
namespace orientationinput {

using namespace realinput;

// The lung series' viewport (bottom left) and a point on its image.
const QRect LungViewport = ViewportArea(2);
const QPoint OnTheLungImage(330, 760);
// The band's tabs, "Bildbearbeitung" the third; its page's eight buttons,
// the mirror buttons the fourth and fifth.
constexpr size_t BandTabCount = 8;
constexpr size_t ImageTabIndex = 2;
constexpr size_t ImageButtonCount = 8;
constexpr size_t HorizontalButtonIndex = 3;
constexpr size_t VerticalButtonIndex = 4;
// Inside the viewport: the square image (538 pixels across the tile's
// height, centred in its width), a part of it clear of the overlay texts,
// and the boxes of the four orientation letters at the middles of the
// edges (left, right, top, bottom).
constexpr int ImageLeft = 219;
constexpr int ImageRight = 757;
const QRect ImageBody(250, 25, 480, 460);
const QRect LeftLetter(20, 245, 22, 35);
const QRect RightLetter(939, 245, 19, 35);
// The rows of the demo's white marker squares at the image's top, and the
// same rows turned upside down.
const QRect MarkerRowsTop(ImageLeft, 30, ImageRight - ImageLeft, 24);
const QRect MarkerRowsBottom(ImageLeft, 486, ImageRight - ImageLeft, 24);

// The band's strip of tabs and buttons at the top of the screen.
const QRect BandArea(0, 0, ScreenWidth, 90);

int Grey(QRgb pixel)
{
    return (qRed(pixel) + qGreen(pixel) + qBlue(pixel)) / 3;
}

// Whether the band shows its image tab's buttons: the third a red circle,
// the fourth (horizontal) a purple cross, the fifth (vertical) an orange
// ring; no other tab has these three there. The two mirror buttons are
// where the band showed them.
bool ImageTabShown(const QImage& band, QPoint horizontalButton, QPoint verticalButton)
{
    const auto count = [&](QPoint centre, const auto& colour) {
        int found = 0;
        for (int y = centre.y() - 15; y <= centre.y() + 11; ++y)
            for (int x = centre.x() - 15; x <= centre.x() + 15; ++x)
                found += colour(band.pixel(x, y));
        return found;
    };
    const int step = verticalButton.x() - horizontalButton.x();
    const QPoint third = horizontalButton - QPoint(step, 0);
    const auto red = [](QRgb p) { return qRed(p) > 200 && qGreen(p) < 110 && qBlue(p) < 110; };
    const auto purple = [](QRgb p) { return qBlue(p) > 180 && qRed(p) > 100 && qGreen(p) < 120; };
    const auto orange = [](QRgb p) {
        return qRed(p) > 200 && qGreen(p) >= 100 && qGreen(p) <= 190 && qBlue(p) < 100;
    };
    constexpr int glyph = 100;
    return count(third - QPoint(0, 2), red) > glyph &&
           count(horizontalButton - QPoint(0, 2), purple) > glyph &&
           count(verticalButton - QPoint(0, 2), orange) > glyph;
}

// The lit pixels of a letter box, cut to their bounding box.
QImage Letter(const QImage& viewport, const QRect& box)
{
    QRect lit;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (Grey(viewport.pixel(x, y)) > 150)
                lit |= QRect(x, y, 1, 1);
    return lit.isEmpty() ? QImage() : viewport.copy(lit);
}

// Two letter pictures of the same size whose pixels agree but for the
// edges the smoothing draws a little differently at another place.
bool SameLetter(const QImage& a, const QImage& b)
{
    if (a.isNull() || a.size() != b.size())
        return false;
    int same = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            same += std::abs(Grey(a.pixel(x, y)) - Grey(b.pixel(x, y))) <= 40;
    return same >= a.width() * a.height() * 9 / 10;
}

int WhitePixels(const QImage& viewport, const QRect& area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += Grey(viewport.pixel(x, y)) > 240;
    return count;
}

// The share of the body's pixels of `after` that equal those of `before`
// mirrored about the line x = axis / 2 (left-right) or y = axis / 2.
double MirroredShare(const QImage& before, const QImage& after, int axis, bool leftRight)
{
    int same = 0;
    int all = 0;
    for (int y = ImageBody.top(); y <= ImageBody.bottom(); ++y)
        for (int x = ImageBody.left(); x <= ImageBody.right(); ++x) {
            const QPoint from = leftRight ? QPoint(axis - x, y) : QPoint(x, axis - y);
            if (!before.rect().contains(from))
                continue;
            ++all;
            same += std::abs(Grey(after.pixel(x, y)) - Grey(before.pixel(from))) <= 8;
        }
    return all == 0 ? 0.0 : static_cast<double>(same) / all;
}

// The best share over a few axes around the expected one (the tile's
// centre rounds either way).
double BestMirroredShare(const QImage& before, const QImage& after, int axis, bool leftRight)
{
    double best = 0.0;
    for (int d = -3; d <= 3; ++d)
        best = std::max(best, MirroredShare(before, after, axis + d, leftRight));
    return best;
}

class RealInputOrientation : public DemoProgramTest
{
protected:
    void waitForShownStudy() override
    {
        ASSERT_TRUE(
            WaitUntil([&] { return MarkerIn(display->grab(), LungViewport) != "none"; }, WaitSeconds));
    }
    void settleAfterFocus() override { stillViewport(); }
    QImage stillViewport(double seconds = 3) { return still(LungViewport, seconds); }

    // Where the band shows its image tab and the mirror buttons: the band
    // brought in from the top edge and its image tab chosen. The tabs are as
    // wide as their captions need in the program's font.
    void findBandPlaces()
    {
        input->moveTo(QPoint(ScreenWidth / 2, 0));
        MenuBandPlaces band;
        ASSERT_TRUE(WaitUntil([&] { return (band = MenuBandOn(grab())).Tabs.size() == BandTabCount; }, WaitSeconds))
            << "the band shows " << band.Tabs.size() << " tabs" << logTail();
        ImageTab = band.Tabs[ImageTabIndex];
        input->click(ImageTab);
        ASSERT_TRUE(WaitUntil([&] { return (band = MenuBandOn(grab())).Buttons.size() == ImageButtonCount; }, WaitSeconds))
            << "the image tab shows " << band.Buttons.size() << " buttons" << logTail();
        HorizontalButton = band.Buttons[HorizontalButtonIndex];
        VerticalButton = band.Buttons[VerticalButtonIndex];
        SavePicture(grab(), "orientation-band");
        input->moveTo(OnTheLungImage + QPoint(0, 150));
    }
    QPoint ImageTab;
    QPoint HorizontalButton;
    QPoint VerticalButton;

    // The print window opened with Ctrl+P on the lung image and the lung
    // viewport carried onto its page with the left button, as a person
    // fills a page; the settled window saved as `picture`.
    void dragTheLungImageOntoThePrintPage(const std::string& picture);
    // Where the print window lies, its title bar included.
    QRect PrintWindow;

    // The band shown from the top edge and its image tab chosen (the
    // navigation window gives way to the band); then one of its buttons
    // when given, and the lung viewport changed by it. The pointer then
    // leaves the band, which hides again.
    void clickBandButton(std::optional<QPoint> button)
    {
        const QImage before = display->grab(LungViewport);
        input->moveTo(QPoint(ScreenWidth / 2, 0));
        ASSERT_TRUE(WaitUntil([&] { return BandShown(display->grab()); }, WaitSeconds))
            << "no menu band at the top edge" << logTail();
        input->click(ImageTab);
        QImage band;
        ASSERT_TRUE(WaitUntil([&] { return ImageTabShown(band = display->grab(BandArea), HorizontalButton, VerticalButton); }, WaitSeconds))
            << "the band does not show its image tab: " << SavePicture(band, "orientation-band-no-image-tab");
        if (button) {
            input->moveTo(*button);
            input->click(*button);
        }
        input->moveTo(OnTheLungImage + QPoint(0, 150));
        ASSERT_TRUE(WaitUntil([&] { return !BandShown(display->grab()); }, WaitSeconds))
            << "the band stays after the pointer left it";
        // Either mirror moves what the image shows at its top edge or its
        // left edge: the marker or the left orientation letter.
        const auto mirrored = [&] {
            const QImage now = display->grab(LungViewport);
            return DifferentPixels(before, now, LeftLetter) + DifferentPixels(before, now, MarkerRowsTop) >
                   50;
        };
        if (button) {
            ASSERT_TRUE(WaitUntil(mirrored, WaitSeconds))
                << "the lung image did not change after the band's button";
        }
    }
};

TEST_F(RealInputOrientation, HorizontalExchangesLeftAndRightAndVerticalTopAndBottomWithTheirLetters)
{
    ASSERT_NO_FATAL_FAILURE(findBandPlaces());
    input->click(OnTheLungImage);
    // The navigation window over the viewport's right side gives way to the
    // band when the band is used; on a loaded machine the once-a-second
    // window order may lift it again before the band's click is read.
    for (int attempt = 0; attempt < 6 && Letter(stillViewport(), RightLetter).isNull(); ++attempt)
        ASSERT_NO_FATAL_FAILURE(clickBandButton(std::nullopt));
    const QImage before = stillViewport();
    SavePicture(before, "orientation-before");
    const QImage leftBefore = Letter(before, LeftLetter);
    const QImage rightBefore = Letter(before, RightLetter);
    ASSERT_FALSE(leftBefore.isNull());
    ASSERT_FALSE(rightBefore.isNull());
    ASSERT_FALSE(SameLetter(leftBefore, rightBefore)) << "R and L read alike";
    const int marker = WhitePixels(before, MarkerRowsTop);
    ASSERT_GT(marker, 500) << "no marker at the image's top";

    ASSERT_NO_FATAL_FAILURE(clickBandButton(HorizontalButton));
    const QImage horizontal = stillViewport();
    SavePicture(horizontal, "orientation-horizontal");
    // Left and right changed places, top and bottom stayed.
    EXPECT_GT(BestMirroredShare(before, horizontal, ImageLeft + ImageRight, true), 0.97);
    EXPECT_EQ(WhitePixels(horizontal, MarkerRowsTop), marker) << "turned upside down";
    EXPECT_TRUE(SameLetter(Letter(horizontal, LeftLetter), rightBefore)) << "the left letter did not follow";
    EXPECT_TRUE(SameLetter(Letter(horizontal, RightLetter), leftBefore)) << "the right letter did not follow";

    ASSERT_NO_FATAL_FAILURE(clickBandButton(VerticalButton));
    const QImage vertical = stillViewport();
    SavePicture(vertical, "orientation-horizontal-vertical");
    EXPECT_GT(BestMirroredShare(horizontal, vertical, LungViewport.height(), false), 0.97);
    EXPECT_EQ(WhitePixels(vertical, MarkerRowsBottom), marker) << "the marker is not at the bottom";
    // Top and bottom exchanged: the side letters stay where they were.
    EXPECT_TRUE(SameLetter(Letter(vertical, LeftLetter), rightBefore));
    EXPECT_TRUE(SameLetter(Letter(vertical, RightLetter), leftBefore));
    EXPECT_TRUE(run->logLinesAt("ERROR").empty());
}

// ---- the reconstruction views ------------------------------------------------------------

// The views of the MPR layout: three small ones at the right, the oblique
// one at the left.
const QRect SmallViews[] = {QRect(1560, 0, 360, 360), QRect(1560, 360, 360, 360), QRect(1560, 720, 360, 360)};
const QRect ObliqueView(0, 0, 1560, 1080);
// The widest run of columns without text between the first and the last
// column with text in an area.
int WidestGap(const QImage& picture, const QRect& area)
{
    int widest = 0;
    int gap = 0;
    bool started = false;
    for (int x = area.left(); x <= area.right(); ++x) {
        bool text = false;
        for (int y = area.top(); y <= area.bottom() && !text; ++y)
            text = OverlayTextPixel(picture.pixel(x, y));
        if (text) {
            if (started)
                widest = std::max(widest, gap);
            started = true;
            gap = 0;
        } else {
            ++gap;
        }
    }
    return widest;
}

// The text at the top right of the oblique view, where its series
// description stands.
QRect ObliqueTitle(const QImage& picture)
{
    QRect title;
    for (int y = 28; y <= 46; ++y)
        for (int x = ObliqueView.right() - 260; x <= ObliqueView.right(); ++x)
            if (OverlayTextPixel(picture.pixel(x, y)))
                title |= QRect(x, y, 1, 1);
    return title;
}

TEST_F(RealInputOrientation, F8sSmallViewsKeepTheirTextsApartAndTheObliqueViewIsNamedNoAxisPlane)
{
    input->click(OnTheLungImage);
    stillViewport();
    const QImage before = display->grab();
    input->key("F8");
    // The layout changed, the coronal view shows its texts and the oblique
    // view its description: the oblique view is reconstructed after the
    // small ones, and a busy machine can leave the screen still in between.
    ASSERT_TRUE(WaitUntil(
        [&] {
            const QImage now = display->grab();
            return DifferentPixels(before, now, SmallViews[1]) > 20000 &&
                   WidestGap(now, SmallViews[1].adjusted(0, 3, 0, -300)) > 0 && !ObliqueTitle(now).isEmpty();
        },
        WaitSeconds))
        << "no MPR views, or the oblique view without its series description";
    const QImage last = still(QRect(0, 0, ScreenWidth, ScreenHeight), 5);
    SavePicture(last, "mpr-small-views");
    // The top texts of each small view: the patient's at the left, the
    // study's and series' at the right, with room between them (written
    // over each other in the screen's size they fill the width).
    for (const QRect& view : SmallViews) {
        SCOPED_TRACE(std::to_string(view.top()));
        EXPECT_GE(WidestGap(last, QRect(view.left(), view.top() + 3, view.width(), 42)), 40);
    }
    // The oblique view's series description at its top right: "mpr", not
    // the name of an axis plane with the thickness.
    const QRect title = ObliqueTitle(last);
    ASSERT_FALSE(title.isEmpty()) << "no series description";
    EXPECT_LT(title.width(), 50) << "a description longer than mpr";
    // The line of the accession number at the bottom left carries the
    // number of the source's order, not the label alone.
    QRect accession;
    for (int y = 932; y <= 948; ++y)
        for (int x = 0; x < 400; ++x)
            if (OverlayTextPixel(last.pixel(x, y)))
                accession |= QRect(x, y, 1, 1);
    EXPECT_GT(accession.width(), 180) << "no accession number";
}

// ---- printing into a PDF file ----------------------------------------------------------

// Inside the print window (its title bar included): the print button, a
// point on the paper of the page, and the page's grey margin above the paper.
const QPoint PrintButton(248, 702);
const QPoint OnThePaper(681, 351);
const QPoint PageMargin(450, 100);
// The rows of an area that hold text pixels, counted as runs of such rows:
// the lines of text there.
int TextLines(const QImage& page, const QRect& area)
{
    int lines = 0;
    bool inLine = false;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        int lit = 0;
        for (int x = area.left(); x <= area.right(); ++x)
            lit += OverlayTextPixel(page.pixel(x, y));
        const bool text = lit >= 2;
        lines += text && !inLine;
        inLine = text;
    }
    return lines;
}

// The pages of a PDF file as pictures of 200 dots per inch, where the lines
// of the overlay stand apart.
std::vector<QImage> PdfPages(const std::string& file)
{
    std::vector<QImage> pages;
    QTemporaryDir folder;
    if (!folder.isValid())
        return pages;
    QProcess::execute("pdftoppm", {"-r", "200", "-png", QString::fromStdString(file), folder.filePath("page")});
    for (const QString& name : QDir(folder.path()).entryList({"page*.png"}, QDir::Files, QDir::Name))
        pages.push_back(QImage(folder.filePath(name)).convertToFormat(QImage::Format_RGB32));
    return pages;
}

void RealInputOrientation::dragTheLungImageOntoThePrintPage(const std::string& picture)
{
    input->click(OnTheLungImage);
    // Ctrl+P, the default key of "Bilder Drucken", opens the print window.
    input->key("ctrl+p");
    std::optional<QRect> window;
    ASSERT_TRUE(WaitUntil([&] { return (window = input->windowTitled("Drucken")).has_value(); }, WaitSeconds))
        << "no print window";
    PrintWindow = *window;
    const QPoint at = window->topLeft();
    ASSERT_TRUE(WaitUntil([&] { return Grey(display->grab().pixel(at + PageMargin)) > 100; }, WaitSeconds))
        << "the print window shows no page";
    const QImage empty = display->grab(*window);

    input->drag(1, OnTheLungImage + QPoint(0, 150), at + OnThePaper, 12);
    ASSERT_TRUE(WaitUntil([&] { return DifferentPixels(empty, display->grab(*window), empty.rect()) > 5000; },
                          WaitSeconds))
        << "the page did not take the series";
    SavePicture(still(*window, 5), picture);
}

// Whether the print window lies in front of the navigation window (its
// caption "Downloads") on the X server; the stacking in the failure.
::testing::AssertionResult PrintWindowInFront(const XDisplay& display, const std::string& after)
{
    const std::vector<std::string> stacked = display.stackedWindowTitles();
    const auto print = std::find(stacked.begin(), stacked.end(), "Drucken");
    const auto navigation = std::find(stacked.begin(), stacked.end(), "Downloads");
    if (print == stacked.end())
        return ::testing::AssertionFailure() << "no print window " << after << Stacking(display);
    if (navigation > print && navigation != stacked.end()) {
        SavePicture(display.grab(), "print-stacking-covered");
        return ::testing::AssertionFailure()
               << "the navigation window lies over the print window " << after << Stacking(display);
    }
    return ::testing::AssertionSuccess();
}

// The drag from the lung viewer onto the print page, then clicks on the
// viewers beside the print window: under a window manager the drag picture
// raised over the viewers, and each press raising the pressed viewer frame
// with the windows that belong to it, restack the program's windows. The
// print window the user opened last stays in front of the navigation
// window, its "Drucken" button free for the click: right after the drop
// (the page has taken the series, the drag picture is gone) and after each
// click, whatever the once-a-second lifts of the tool windows and the lifts
// when the program is activated did between.
TEST_F(RealInputOrientation, ThePrintWindowStaysInFrontOfTheNavigationWindowAfterPressesOnTheViewers)
{
    ASSERT_NO_FATAL_FAILURE(dragTheLungImageOntoThePrintPage("print-stacking-page"));
    std::optional<QRect> navigation;
    ASSERT_TRUE(WaitUntil([&] { return (navigation = input->windowTitled("Downloads")).has_value(); }, WaitSeconds))
        << "the navigation window is not shown" << Stacking(*display);
    EXPECT_TRUE(PrintWindowInFront(*display, "after the drag onto the page"));

    // A point of each viewport towards its outer corner (away from the
    // edges that bring out the band and the side panel) that neither window
    // covers.
    std::vector<QPoint> uncovered;
    for (int viewport = 0; viewport < 4; ++viewport) {
        const QRect area = ViewportArea(viewport);
        const QPoint outwards((viewport % 2 == 0 ? -1 : 1) * area.width() / 4,
                              (viewport < 2 ? -1 : 1) * area.height() / 4);
        const QPoint at = area.center() + outwards;
        if (!PrintWindow.contains(at) && !navigation->contains(at))
            uncovered.push_back(at);
    }
    ASSERT_FALSE(uncovered.empty()) << "the two windows cover every viewport";
    for (const QPoint& at : uncovered) {
        input->click(at);
        stillScreen();
        EXPECT_TRUE(PrintWindowInFront(*display, "after a click on the viewer at " + std::to_string(at.x()) +
                                                      "," + std::to_string(at.y())));
    }
    SavePicture(grab(), "print-stacking-after-clicks");
}

TEST_F(RealInputOrientation, TheLungImagePrintedIntoAPdfFileCarriesItsPatientAndStudyTexts)
{
    ASSERT_TRUE(devodirtest::SetupProvides(::access("/usr/bin/pdftoppm", X_OK) == 0, "pdftoppm (package poppler-utils)"));
    ASSERT_NO_FATAL_FAILURE(dragTheLungImageOntoThePrintPage("print-page"));
    const QPoint at = PrintWindow.topLeft();

    // A person brings the window whose button they mean to the front
    // first (under a window manager: activated through it).
    ASSERT_TRUE(input->activateTitled("Drucken")) << "the print window cannot be activated";
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::vector<std::string> stacked = display->stackedWindowTitles();
            return !stacked.empty() && stacked.back() == "Drucken";
        },
        WaitSeconds))
        << "the print window does not come to the front";
    input->moveTo(at + PrintButton);
    input->click(at + PrintButton);
    // A click the busy window let pass is given again; a started job logs
    // its printer's area first.
    if (!run->waitForLog("Printer clip rect", WaitSeconds))
        input->click(at + PrintButton);
    const bool printed = run->waitForLog("Print job done: ", 60);
    if (!printed)
        SavePicture(display->grab(), "print-not-printed");
    ASSERT_TRUE(printed) << "nothing printed" << Stacking(*display) << logTail();
    const std::string log = run->log();
    std::smatch found;
    ASSERT_TRUE(std::regex_search(log, found, std::regex("Print job done: .* to the file (\\S+\\.pdf)")));
    const std::string file = found[1];
    // The message that tells the user where the pages went (the run's
    // message boxes are answered for it and written to the terminal).
    ASSERT_TRUE(WaitUntil(
        [&] {
            return run->terminal().find(
                       "MessageBox [Devodir] Der Ausdruck wurde als PDF-Datei gespeichert:\n" + file) !=
                   std::string::npos;
        },
        WaitSeconds))
        << "no message where the pages went\n"
        << run->terminal();

    const std::vector<QImage> pages = PdfPages(file);
    ASSERT_EQ(pages.size(), 1u) << file;
    const QImage& page = pages[0];
    SavePicture(page, "print-pdf-page");
    EXPECT_GT(page.width(), page.height()) << "landscape paper";
    // The printed tile: the dark area on the white paper.
    QRect tile;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width() * 9 / 10; ++x)
            if (Grey(page.pixel(x, y)) < 40)
                tile |= QRect(x, y, 1, 1);
    ASSERT_GT(tile.width(), 100) << "no image on the page";
    ASSERT_GT(tile.height(), 60);
    // The image itself: the phantom's bright body in the middle.
    EXPECT_GT(WhitePixels(page, tile.adjusted(tile.width() / 4, tile.height() / 4, -tile.width() / 4,
                                              -tile.height() / 4)),
              100);
    // Patient name, birth date, sex and ID at the top left; study, series,
    // date, time, accession number at the top right; each a line of text.
    const QRect topLeft(tile.left(), tile.top(), tile.width() / 4, tile.height() / 3);
    const QRect topRight(tile.right() - tile.width() / 4, tile.top(), tile.width() / 4, tile.height() / 3);
    EXPECT_GE(TextLines(page, topLeft), 4) << "no patient texts";
    EXPECT_GE(TextLines(page, topRight), 4) << "no study and date texts";
    // The page number on the logo strip at the right edge.
    int strip = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = page.width() * 9 / 10; x < page.width(); ++x)
            strip += Grey(page.pixel(x, y)) < 100;
    EXPECT_GT(strip, 50) << "no logo strip";
    EXPECT_TRUE(run->logLinesAt("ERROR").empty());
}

} // namespace orientationinput
