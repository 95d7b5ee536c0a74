// The largest text size, chosen in the settings dialog with real clicks and
// keys, and the program started again in the same home: the navigation
// window, whose size for that text is higher than the screen, stays whole on
// the screen below its top row, so that its caption and cross can be reached
// and the band still slides in from the top edge; the size it stores is the
// size it has.

#include "RealInputSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace textsizeinput {

using namespace realinput;

const std::string SettingsTitle = "Einstellungen";
// The navigation window's caption on its downloads page.
const std::string DownloadsTitle = "Downloads";
// The band's tabs, and its "Einstellungen" button (first page, fifth
// place); a point of the top edge that brings the band in.
constexpr size_t BandTabCount = 8;
constexpr size_t SettingsButtonIndex = 4;
const QPoint TopEdge(200, 0);
// Places in the settings dialog: the page tree's "Textgröße", and on the
// page the slider's right end and "Speichern", as the pages' design places
// them. The page tree grows to its longest name in the program's font; the
// pages, 541 x 471 in a dialog 525 high, stand 34 pixels below its top and
// 25 left of its right edge; where a text size needs more room for the
// pages' texts, the pages spread their controls by one factor and the
// dialog grows with them.
const QPoint TextSizeItem(60, 277);
constexpr int DesignHeight = 525;
const QSize DesignPage(541, 471);
constexpr int PageTop = 34;
constexpr int PageRightMargin = 25;
const QPoint SliderEndOnPage(501, 50);
const QPoint SaveButtonOnPage(237 + 72, 426 + 18);
// The navigation window's first width at that text size.
constexpr int DefaultNavigationWidthAtLargeText = 921;

// Where a point of the pages' design is on the screen in the dialog shown
// there.
QPoint OnPage(const QRect& dialog, QPoint design)
{
    const double spread =
        static_cast<double>(dialog.height() - DesignHeight + DesignPage.height()) / DesignPage.height();
    const auto spreadBy = [spread](int value) { return static_cast<int>(std::lround(value * spread)); };
    const QPoint page(dialog.right() + 1 - PageRightMargin - spreadBy(DesignPage.width()), dialog.top() + PageTop);
    return page + QPoint(spreadBy(design.x()), spreadBy(design.y()));
}

// A whole-number key of an INI file as the program writes it; 0 when absent.
int IniNumber(const std::string& file, const std::string& section, const std::string& key)
{
    std::ifstream in(file);
    std::string line;
    bool inSection = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line.front() == '[')
            inSection = line == "[" + section + "]";
        else if (inSection && line.rfind(key + "=", 0) == 0)
            return std::atoi(line.c_str() + key.size() + 1);
    }
    return 0;
}

// The band brought in at the top edge until it shows all its tabs and the
// button of that index, and that button clicked.
::testing::AssertionResult BandButtonClicked(const XDisplay& display, Input& input, ProgramRun& run,
                                             size_t button)
{
    input.moveTo(TopEdge);
    if (!run.waitForLog("TopBottomMove", WaitSeconds))
        return ::testing::AssertionFailure() << "the top edge did not bring the band in";
    MenuBandPlaces band;
    if (!WaitUntil(
            [&] {
                band = MenuBandOn(display.grab());
                return band.Tabs.size() == BandTabCount && band.Buttons.size() > button;
            },
            WaitSeconds))
        return ::testing::AssertionFailure()
               << "the band shows " << band.Tabs.size() << " tabs and " << band.Buttons.size() << " buttons";
    input.click(band.Buttons[button]);
    return ::testing::AssertionSuccess();
}

TEST(RealInputTextSize, TheNavigationWindowStaysWholeOnTheScreenAfterTheLargestTextSize)
{
    ASSERT_TRUE(DesktopToolsInstalled());
    XDisplay display;
    ASSERT_TRUE(display.running()) << "Xvfb (or its window manager) did not start";
    DemoStudy study;
    ASSERT_TRUE(study.written());
    Input input(display);
    ProgramRun run(display, study);
    ASSERT_TRUE(run.waitForStudy(120)) << run.terminal();

    // The band comes in at the top edge; its settings button opens the dialog.
    ASSERT_TRUE(BandButtonClicked(display, input, run, SettingsButtonIndex));
    std::optional<QRect> dialog;
    ASSERT_TRUE(WaitUntil([&] { return (dialog = input.windowTitled(SettingsTitle)).has_value(); }, WaitSeconds));
    input.click(dialog->topLeft() + TextSizeItem);
    // The slider to its last step: a click on it gives it the keyboard.
    input.click(OnPage(*dialog, SliderEndOnPage));
    input.key("End");
    SavePicture(display.grab(*dialog), "text-size-dialog");
    input.click(OnPage(*dialog, SaveButtonOnPage));
    const std::string settings = run.workFile("zuvor.ini");
    const bool stored = WaitUntil(
        [&] { return IniNumber(settings, "LayoutSettings", "DefaultFontSize") == LargestTextSize; },
        WaitSeconds);
    SavePicture(display.grab(), "text-size-saved");
    ASSERT_TRUE(stored) << "the largest text size was not stored";

    run.restart(display);
    ASSERT_TRUE(run.waitForStudy(120)) << run.terminal();
    std::optional<QRect> navigation;
    ASSERT_TRUE(WaitUntil([&] { return (navigation = input.windowTitled(DownloadsTitle)).has_value(); },
                          WaitSeconds));
    // The window may still widen for the study's rows: its place is read
    // again until the size stored is the size it has.
    const bool storedAsShown = WaitUntil(
        [&] {
            navigation = input.windowTitled(DownloadsTitle);
            return navigation.has_value() &&
                   IniNumber(settings, "ViewerSettings", "frmNaviWidth") == navigation->width() &&
                   IniNumber(settings, "ViewerSettings", "frmNaviHeight") == navigation->height();
        },
        WaitSeconds);
    SavePicture(display.grab(), "text-size-restarted");
    ASSERT_TRUE(navigation.has_value());
    ASSERT_TRUE(storedAsShown) << "stored " << IniNumber(settings, "ViewerSettings", "frmNaviWidth") << "x"
                               << IniNumber(settings, "ViewerSettings", "frmNaviHeight") << ", shown "
                               << navigation->width() << "x" << navigation->height();
    // The screen less the top row, through which the band comes in.
    const QRect area(0, 1, ScreenWidth, ScreenHeight - 1);
    EXPECT_TRUE(area.contains(*navigation)) << "navigation window " << navigation->x() << "," << navigation->y()
                                            << " " << navigation->width() << "x" << navigation->height();
    // The width made for this text size in a narrower font cuts the demo
    // patient's row in ours: the window widened for it.
    EXPECT_GT(navigation->width(), DefaultNavigationWidthAtLargeText);
    // The top edge above the window still brings the band in.
    input.moveTo(QPoint(navigation->center().x(), 0));
    EXPECT_TRUE(run.waitForLog("TopBottomMove", WaitSeconds));
    // The band shows all its tabs: the navigation window below gives way to
    // it and stands not in front of its middle.
    MenuBandPlaces band;
    const bool wholeBand = WaitUntil(
        [&] {
            band = MenuBandOn(display.grab());
            return band.Tabs.size() == BandTabCount && band.Buttons.size() > SettingsButtonIndex;
        },
        WaitSeconds);
    SavePicture(display.grab(), "text-size-band-largest");
    ASSERT_TRUE(wholeBand) << "the band shows " << band.Tabs.size() << " tabs and " << band.Buttons.size()
                           << " buttons";
    // The settings dialog at the largest text size has grown for its texts
    // and stands whole on the screen.
    input.click(band.Buttons[SettingsButtonIndex]);
    std::optional<QRect> grown;
    ASSERT_TRUE(WaitUntil([&] { return (grown = input.windowTitled(SettingsTitle)).has_value(); }, WaitSeconds));
    SavePicture(display.grab(*grown), "text-size-dialog-largest");
    EXPECT_GT(grown->height(), dialog->height());
    EXPECT_TRUE(QRect(0, 0, ScreenWidth, ScreenHeight).contains(*grown))
        << "settings dialog " << grown->x() << "," << grown->y() << " " << grown->width() << "x" << grown->height();
}

// The program on a display of its own at the largest text size.
struct LargestTextStart
{
    std::unique_ptr<XDisplay> display;
    std::unique_ptr<Input> input;
    std::unique_ptr<ProgramRun> run;
};

// Starts it (once the tools are installed and the display runs) and waits
// until its study is open.
::testing::AssertionResult StartedAtLargestText(LargestTextStart& start)
{
    if (::testing::AssertionResult tools = DesktopToolsInstalled(); !tools)
        return tools;
    start.display = std::make_unique<XDisplay>();
    if (!start.display->running())
        return ::testing::AssertionFailure() << "Xvfb (or its window manager) did not start";
    start.input = std::make_unique<Input>(*start.display);
    start.run = std::make_unique<ProgramRun>(*start.display, SettingsAtTextSize(LargestTextSize),
                                             std::vector<std::string>{});
    if (!start.run->waitForStudy(120))
        return ::testing::AssertionFailure() << "the study did not open\n" << start.run->terminal();
    return ::testing::AssertionSuccess();
}

// The window of that title grabbed from the screen until `painted` finds
// in its picture what the check reads, or the bound passes: whether it did;
// the window's place and its last picture go to `shown` and `picture`.
bool WindowPainted(const XDisplay& display, Input& input, const std::string& title,
                   const std::function<bool(const QImage&)>& painted, std::optional<QRect>& shown, QImage& picture)
{
    return WaitUntil(
        [&] {
            shown = input.windowTitled(title);
            picture = display.grab(shown.value_or(QRect(0, 0, ScreenWidth, ScreenHeight)));
            return shown.has_value() && painted(picture);
        },
        WaitSeconds);
}

// The key form: the band's button after "Einstellungen" opens it; the hot
// keys' themed colour; its height in its design.
constexpr size_t KeyFormButtonIndex = 5;
const std::string KeyFormTitle = "Tastaturbelegung";
const QColor HotKeyColour(75, 147, 167);
constexpr int KeyFormDesignHeight = 584;

// The first hot key of a picture of the key form: the topmost run of the
// hot keys' colour at least `least` pixels long nearest the form's right
// edge (the category trees lie left), as wide as that run and as high as the
// colour reaches down its right end; none without one.
std::optional<QRect> FirstHotKey(const QImage& form, int least)
{
    for (int y = 0; y < form.height(); ++y) {
        int run = 0;
        for (int x = form.width() - 1; x >= 0; --x) {
            run = form.pixelColor(x, y) == HotKeyColour ? run + 1 : 0;
            if (run < least)
                continue;
            int left = x;
            while (left > 0 && form.pixelColor(left - 1, y) == HotKeyColour)
                --left;
            const int right = x + run - 1;
            int bottom = y;
            while (bottom + 1 < form.height() && form.pixelColor(right, bottom + 1) == HotKeyColour)
                ++bottom;
            return QRect(QPoint(left, y), QPoint(right, bottom));
        }
    }
    return std::nullopt;
}

// At the largest text size the key form, opened with a real click on the
// band, has grown for its texts and stands whole on the screen; its first
// row shows its key text whole inside the hot key (right-aligned, neither
// top nor bottom cut) and its name ends before it.
TEST(RealInputTextSize, TheKeyFormAtTheLargestTextSizeIsWholeOnTheScreen)
{
    LargestTextStart start;
    ASSERT_TRUE(StartedAtLargestText(start));
    XDisplay& display = *start.display;
    Input& input = *start.input;

    ASSERT_TRUE(BandButtonClicked(display, input, *start.run, KeyFormButtonIndex));
    std::optional<QRect> shown;
    ASSERT_TRUE(WaitUntil([&] { return (shown = input.windowTitled(KeyFormTitle)).has_value(); }, WaitSeconds))
        << "no form \"" << KeyFormTitle << "\"";
    // The form painted: its first hot key in the themed colour.
    QImage form;
    std::optional<QRect> key;
    const bool painted = WindowPainted(
        display, input, KeyFormTitle,
        [&](const QImage& picture) { return (key = FirstHotKey(picture, 100)).has_value(); }, shown, form);
    SavePicture(form, NameInRun("text-size-key-form"));
    ASSERT_TRUE(painted) << "no hot key shown on the form";
    EXPECT_TRUE(QRect(0, 0, ScreenWidth, ScreenHeight).contains(*shown))
        << "key form " << shown->x() << "," << shown->y() << " " << shown->width() << "x" << shown->height();
    EXPECT_GT(shown->height(), KeyFormDesignHeight) << "not grown for the largest text";

    // The key text: drawn, in the right half, clear of the hot key's edges.
    const QRect text = key->adjusted(1, 1, -1, -1);
    EXPECT_GT(LightPixels(form, text), 10) << "no key text";
    EXPECT_EQ(LightPixels(form, QRect(text.topLeft(), QSize(text.width() / 2, text.height()))), 0)
        << "the key text is not right-aligned or runs out at the left";
    for (const int y : {key->top(), key->bottom()})
        EXPECT_EQ(LightPixels(form, QRect(key->left(), y, key->width(), 1)), 0)
            << "the key text is cut at row " << y - key->top() << " of the hot key";
    // The row's name ends before the hot key.
    EXPECT_EQ(LightPixels(form, QRect(key->left() - 3, key->top(), 3, key->height())), 0)
        << "the row's name runs under its hot key";
}

// The print window's buttons: framed all round in the skin's highlight
// colour, filled with the themed colour of the hot keys; their captions in
// order from the top, left to right; a point of the lung image (bottom left)
// that gives the program's window the keyboard.
const QColor ButtonEdgeColour(75, 175, 197);
const std::vector<std::string> PrintButtonCaptions{"Vorlagen Editor", "Neue Seite", "Seite löschen",
                                                   "Zurücksetzen", "Drucken"};
const QPoint OnTheLungImage(330, 760);
const std::string SendTitle = "Original senden";
const std::vector<std::string> SendButtonCaptions{"Abbrechen", "Senden"};

// The window of that title that keys typed on the lung image open: where it
// shows, or none when it did not show within the bound.
std::optional<QRect> OpenedByKeys(Input& input, const std::string& keys, const std::string& title)
{
    input.focusAt(OnTheLungImage);
    input.key(keys);
    std::optional<QRect> shown;
    WaitUntil([&] { return (shown = input.windowTitled(title)).has_value(); }, WaitSeconds);
    return shown;
}

// The buttons of a picture, top to bottom, left to right: rectangles at
// least `least` wide whose edges are all of the highlight colour at the top
// and the bottom, filled with the themed colour just inside their top left
// corner. A caption running over the sides paints over their left and right
// edges.
std::vector<QRect> FramedButtons(const QImage& picture, int least)
{
    const auto edge = [&picture](int x, int y) {
        return picture.valid(x, y) && picture.pixelColor(x, y) == ButtonEdgeColour;
    };
    std::vector<QRect> found;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            if (!edge(x, y) || edge(x - 1, y) || edge(x, y - 1) || !edge(x, y + 1) ||
                picture.pixelColor(x + 1, y + 1) != HotKeyColour)
                continue;
            int right = x;
            while (edge(right + 1, y))
                ++right;
            if (right - x + 1 < least)
                continue;
            // The bottom edge: the first row below framed from end to end.
            for (int bottom = y + 2; bottom < std::min(picture.height(), y + 120); ++bottom) {
                bool whole = true;
                for (int i = x; i <= right && whole; ++i)
                    whole = edge(i, bottom);
                if (whole) {
                    found.emplace_back(QPoint(x, y), QPoint(right, bottom));
                    break;
                }
            }
        }
    return found;
}

// What cuts a button's caption in the picture: the caption missing, or
// reaching its sides or the two rows and columns of face just inside its
// edges.
std::string CaptionFault(const QImage& picture, const QRect& button)
{
    constexpr int Rim = 2;
    if (LightPixels(picture, button.adjusted(1, 1, -1, -1)) < 10)
        return "shows no caption";
    for (int y = button.top(); y <= button.bottom(); ++y)
        for (const int x : {button.left(), button.right()})
            if (picture.pixelColor(x, y) != ButtonEdgeColour)
                return "is painted over at its side, row " + std::to_string(y - button.top());
    const QRect inside = button.adjusted(1, 1, -1, -1);
    const QRect text = inside.adjusted(Rim, Rim, -Rim, -Rim);
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (!text.contains(x, y) && picture.pixelColor(x, y) != HotKeyColour)
                return "has its caption on its face's rim at " + std::to_string(x - button.left()) + "," +
                       std::to_string(y - button.top());
        }
    return {};
}

// At the largest text size the print window, opened with Ctrl+P, shows its
// buttons' captions whole: "Neue Seite", "Drucken" and the others lie inside
// their buttons with the face's colour round them on all sides (they read
// "orlagen Edit" and "urücksetze" in buttons made for the default size).
TEST(RealInputTextSize, ThePrintWindowAtTheLargestTextSizeShowsItsButtonsCaptionsWhole)
{
    LargestTextStart start;
    ASSERT_TRUE(StartedAtLargestText(start));
    XDisplay& display = *start.display;
    Input& input = *start.input;

    std::optional<QRect> shown = OpenedByKeys(input, "ctrl+p", "Drucken");
    ASSERT_TRUE(shown.has_value()) << "Ctrl+P opened no print window" << Stacking(display);
    // The window painted: its five buttons framed.
    QImage window;
    std::vector<QRect> buttons;
    const bool painted = WindowPainted(
        display, input, "Drucken",
        [&](const QImage& picture) {
            buttons = FramedButtons(picture, 60);
            return buttons.size() >= PrintButtonCaptions.size();
        },
        shown, window);
    SavePicture(window, NameInRun("text-size-print-window"));
    ASSERT_TRUE(painted) << buttons.size() << " buttons shown on the print window";
    ASSERT_EQ(buttons.size(), PrintButtonCaptions.size());
    EXPECT_TRUE(QRect(0, 0, ScreenWidth, ScreenHeight).contains(*shown))
        << "print window " << shown->x() << "," << shown->y() << " " << shown->width() << "x" << shown->height();
    for (size_t i = 0; i < buttons.size(); ++i)
        EXPECT_EQ(CaptionFault(window, buttons[i]), "")
            << "\"" << PrintButtonCaptions[i] << "\" at " << buttons[i].x() << "," << buttons[i].y() << " "
            << buttons[i].width() << "x" << buttons[i].height();
}

// The face of the send dialog's boxes and of its destination list's header,
// a gradient of this teal from top to bottom.
bool ListHeaderFace(QRgb pixel)
{
    return std::abs(qRed(pixel) - 110) < 20 && std::abs(qGreen(pixel) - 168) < 20 && std::abs(qBlue(pixel) - 185) < 20;
}

bool HeadingText(QRgb pixel)
{
    return qRed(pixel) > 230 && qGreen(pixel) > 230 && qBlue(pixel) > 230;
}

// The destination list's header in a picture of the send dialog: the lowest
// band of rows in the dialog's upper right quarter that the boxes' face
// crosses for more than a quarter of the dialog's width (the destination's
// box lies above it); its rows and, in its middle row, its face's ends.
std::optional<QRect> ListHeaderIn(const QImage& dialog)
{
    const auto face = [&dialog](int y) {
        int pixels = 0;
        for (int x = dialog.width() / 2; x < dialog.width(); ++x)
            pixels += ListHeaderFace(dialog.pixel(x, y)) ? 1 : 0;
        return pixels;
    };
    int bottom = -1;
    for (int y = dialog.height() / 2; y >= 0 && bottom < 0; --y)
        bottom = face(y) > dialog.width() / 4 ? y : -1;
    if (bottom < 0)
        return std::nullopt;
    // Up over the rows the headings' letters cross, which leave less face
    // (in a dialog grown wide, less than a quarter of its width).
    const int band = face(bottom) / 2;
    int top = bottom;
    while (top > 0 && face(top - 1) > band)
        --top;
    // Along a row above the headings' letters, from the face's right end
    // leftwards over the sections' edges, not on over the ground to the
    // source tree's scroll bar.
    const int row = std::min(top + 2, bottom);
    int right = dialog.width() - 1;
    while (right > 0 && !ListHeaderFace(dialog.pixel(right, row)))
        --right;
    int left = right;
    for (int x = right; x >= 0 && left - x <= 3; --x)
        left = ListHeaderFace(dialog.pixel(x, row)) ? x : left;
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// The words of a header: runs of columns holding its text, a word going on
// over gaps narrower than a third of the header's height.
std::vector<std::pair<int, int>> HeadingWords(const QImage& dialog, const QRect& header)
{
    std::vector<std::pair<int, int>> words;
    const int gap = header.height() / 3;
    for (int x = header.left(); x <= header.right(); ++x) {
        bool text = false;
        for (int y = header.top(); y <= header.bottom() && !text; ++y)
            text = HeadingText(dialog.pixel(x, y));
        if (!text)
            continue;
        if (!words.empty() && x - words.back().second <= gap)
            words.back().second = x;
        else
            words.emplace_back(x, x);
    }
    return words;
}

// The source tree's series rows in a picture of the send dialog, whose
// destination list's header begins at `destination`: the rows below the
// selected study row (the one row in the buttons' colour across most of the
// source's side) down to the dialog's last tenth, and the columns left of
// the tree's scroll bar (the rightmost column of the source's side that the
// boxes' face covers for a third of the dialog's height).
std::optional<QRect> SeriesRowsIn(const QImage& dialog, int destination)
{
    int studyRowBottom = -1;
    for (int y = 0; y < dialog.height(); ++y) {
        int face = 0;
        for (int x = 0; x < destination; ++x)
            face += dialog.pixelColor(x, y) == HotKeyColour ? 1 : 0;
        studyRowBottom = face > destination / 2 ? y : studyRowBottom;
    }
    int scrollBar = -1;
    for (int x = destination - 1; x >= 0 && scrollBar < 0; --x) {
        int face = 0;
        for (int y = 0; y < dialog.height(); ++y)
            face += ListHeaderFace(dialog.pixel(x, y)) ? 1 : 0;
        scrollBar = face > dialog.height() / 3 ? x : -1;
    }
    if (studyRowBottom < 0 || scrollBar < 0)
        return std::nullopt;
    return QRect(QPoint(0, studyRowBottom + 1), QPoint(scrollBar - 1, dialog.height() * 9 / 10));
}

// At the largest text size the send dialog, opened with Ctrl+M, shows its
// texts whole: "Abbrechen" and "Senden" inside their buttons with the face
// round them, the destination list's four headings inside its header, the
// last ("Port") ending before the header's right end (it read "Por", and the
// buttons "Abbreche"); the series rows' lines end before the eye and the
// layout marks, which take the last sixth of the tree's width from the left
// margin (laid out for a wider tree, the lines ran under them and were cut at
// the scroll bar).
TEST(RealInputTextSize, TheSendDialogAtTheLargestTextSizeShowsItsTextsWhole)
{
    LargestTextStart start;
    ASSERT_TRUE(StartedAtLargestText(start));
    XDisplay& display = *start.display;
    Input& input = *start.input;

    std::optional<QRect> shown = OpenedByKeys(input, "ctrl+m", SendTitle);
    ASSERT_TRUE(shown.has_value()) << "Ctrl+M opened no send dialog" << Stacking(display);
    // The dialog painted: its two buttons framed (lower than a tree row,
    // which wears the same colours) and its header.
    QImage window;
    std::vector<QRect> buttons;
    std::optional<QRect> header;
    std::optional<QRect> series;
    const bool painted = WindowPainted(
        display, input, SendTitle,
        [&](const QImage& picture) {
            buttons = FramedButtons(picture, 60);
            std::erase_if(buttons, [](const QRect& button) { return button.height() > 50; });
            header = ListHeaderIn(picture);
            series = header ? SeriesRowsIn(picture, header->left()) : std::nullopt;
            return buttons.size() == SendButtonCaptions.size() && header.has_value() && series.has_value();
        },
        shown, window);
    const std::string saved = SavePicture(window, NameInRun("text-size-send-dialog"));
    ASSERT_TRUE(painted) << buttons.size() << " buttons" << (header ? "" : ", no header")
                         << (series ? "" : ", no series rows") << ": " << saved;
    EXPECT_TRUE(QRect(0, 0, ScreenWidth, ScreenHeight).contains(*shown))
        << "send dialog " << shown->x() << "," << shown->y() << " " << shown->width() << "x" << shown->height();
    for (size_t i = 0; i < buttons.size(); ++i)
        EXPECT_EQ(CaptionFault(window, buttons[i]), "")
            << "\"" << SendButtonCaptions[i] << "\" at " << buttons[i].x() << "," << buttons[i].y() << " "
            << buttons[i].width() << "x" << buttons[i].height() << ": " << saved;
    const std::vector<std::pair<int, int>> words = HeadingWords(window, *header);
    ASSERT_EQ(words.size(), 4u) << "headings in the header at " << header->x() << "," << header->y() << ": " << saved;
    EXPECT_GE(header->right() - words.back().second, header->height() / 4)
        << "the last heading reaches the header's end at " << header->right() << ": " << saved;
    const QRect marks(QPoint(series->right() - series->right() / 6, series->top()), series->bottomRight());
    int text = 0;
    for (int y = marks.top(); y <= marks.bottom(); ++y)
        for (int x = marks.left(); x <= marks.right(); ++x)
            text += HeadingText(window.pixel(x, y)) ? 1 : 0;
    EXPECT_EQ(text, 0) << "the series rows' lines run under the eye and the marks at " << marks.x() << "-"
                       << marks.right() << ": " << saved;
}

// The patient row's text in a picture of the send dialog, whose destination
// list's header begins at `destination`: the band of rows holding text
// next above the selected study row (the first row in the buttons' colour
// across most of the source's side), left of the tree's scroll bar; none
// without a study row or text above it.
std::optional<QRect> PatientRowTextIn(const QImage& dialog, int destination)
{
    const auto textIn = [&dialog](int y, int right) {
        for (int x = 0; x < right; ++x)
            if (HeadingText(dialog.pixel(x, y)))
                return true;
        return false;
    };
    const std::optional<QRect> series = SeriesRowsIn(dialog, destination);
    if (!series)
        return std::nullopt;
    const int right = series->right() + 1;
    int studyTop = -1;
    for (int y = 0; y < dialog.height() && studyTop < 0; ++y) {
        int face = 0;
        for (int x = 0; x < destination; ++x)
            face += dialog.pixelColor(x, y) == HotKeyColour ? 1 : 0;
        studyTop = face > destination / 2 ? y : -1;
    }
    int bottom = studyTop - 1;
    while (bottom >= 0 && !textIn(bottom, right))
        --bottom;
    if (studyTop < 0 || bottom < 0)
        return std::nullopt;
    int top = bottom;
    while (top > 0 && textIn(top - 1, right))
        --top;
    return QRect(QPoint(0, top), QPoint(right - 1, bottom));
}

// The rightmost letter of a row's text: the columns holding text next left
// of the row's right end up to a column without; its text's rows.
QRect LastLetterIn(const QImage& dialog, const QRect& row)
{
    const auto textRows = [&](int x) {
        int top = -1;
        int bottom = -1;
        for (int y = row.top(); y <= row.bottom(); ++y)
            if (HeadingText(dialog.pixel(x, y))) {
                top = top < 0 ? y : top;
                bottom = y;
            }
        return std::pair(top, bottom);
    };
    int right = row.right();
    while (right >= row.left() && textRows(right).first < 0)
        --right;
    QRect letter;
    for (int x = right; x >= row.left() && textRows(x).first >= 0; --x) {
        const auto [top, bottom] = textRows(x);
        letter |= QRect(QPoint(x, top), QPoint(x, bottom));
    }
    return letter;
}

// A study sent without an accession number and a study time has a study row
// narrower than its patient's row: the send dialog at the largest text size,
// which fits its tree to its rows as it opens, shows the patient row whole,
// ending in its ")" as tall as the row's letters (it ended in the dots of
// "(DEMO-0…": the row was measured before the tree's scroll bar showed, which
// then took the row's end).
TEST(RealInputTextSize, TheSendDialogShowsAPatientRowWiderThanItsStudyRowWhole)
{
    ASSERT_TRUE(DesktopToolsInstalled());
    XDisplay display;
    ASSERT_TRUE(display.running()) << "Xvfb (or its window manager) did not start";
    const DemoStudy study([](ctstudy::CtSlice& slice) {
        slice.AccessionNumber.clear();
        slice.StudyTime.clear();
    });
    ASSERT_TRUE(study.written());
    Input input(display);
    ProgramRun run(display, study, SettingsAtTextSize(LargestTextSize));
    ASSERT_TRUE(run.waitForStudy(120)) << run.terminal();

    std::optional<QRect> shown = OpenedByKeys(input, "ctrl+m", SendTitle);
    ASSERT_TRUE(shown.has_value()) << "Ctrl+M opened no send dialog" << Stacking(display);
    QImage window;
    std::optional<QRect> patient;
    const bool painted = WindowPainted(
        display, input, SendTitle,
        [&](const QImage& picture) {
            const std::optional<QRect> header = ListHeaderIn(picture);
            patient = header ? PatientRowTextIn(picture, header->left()) : std::nullopt;
            return patient.has_value();
        },
        shown, window);
    const std::string saved = SavePicture(window, NameInRun("send-dialog-patient-row"));
    ASSERT_TRUE(painted) << "no patient row above the study row: " << saved;
    const QRect letter = LastLetterIn(window, *patient);
    EXPECT_GE(letter.height(), patient->height() / 2)
        << "the patient row ends in a letter " << letter.width() << "x" << letter.height() << " at " << letter.x()
        << "," << letter.y() << " of a row " << patient->height() << " high: " << saved;
}

// The monitor settings: the band's button before "Einstellungen" opens
// them (a modal dialog); the overlay editor: the last button of the band's
// page "Anzeige".
constexpr size_t MonitorButtonIndex = 3;
const std::string MonitorTitle = "Monitor Einstellungen";
constexpr size_t DisplayPageTab = 4;
constexpr size_t OverlayButtonIndex = 16;
const std::string OverlayTitle = "Viewport Overlay";

// The buttons of the lowest row of a picture that has the skin's button
// face: the runs of that face along the row, left to right, each with the
// rows up and down its sides that keep that face; none without one.
std::vector<QRect> LowestFaceButtons(const QImage& picture)
{
    // The face runs from light to a darker teal down a push button; the
    // colour buttons have the hot keys' flat colour.
    const auto isFace = [&](int x, int y) {
        const QColor c = picture.pixelColor(x, y);
        return (c.red() >= 95 && c.red() <= 140 && c.green() >= 155 && c.green() <= 200 && c.blue() >= 170 &&
                c.blue() <= 220) ||
               c == HotKeyColour;
    };
    for (int y = picture.height() - 8; y > picture.height() / 2; --y) {
        std::vector<QRect> buttons;
        for (int x = 0; x < picture.width(); ++x) {
            if (!isFace(x, y))
                continue;
            const int left = x;
            while (x + 1 < picture.width() && isFace(x + 1, y))
                ++x;
            const int right = x;
            if (right - left < 40)
                continue;
            int top = y;
            while (top > 0 && (isFace(left + 1, top - 1) || isFace(right - 1, top - 1)))
                --top;
            int bottom = y;
            while (bottom + 1 < picture.height() && (isFace(left + 1, bottom + 1) || isFace(right - 1, bottom + 1)))
                ++bottom;
            buttons.emplace_back(QPoint(left, top), QPoint(right, bottom));
        }
        if (!buttons.empty())
            return buttons;
    }
    return {};
}

// The lowest button right of the picture's middle (the monitor settings'
// only one); none without one.
std::optional<QRect> LowestFaceButton(const QImage& picture)
{
    const std::vector<QRect> buttons = LowestFaceButtons(picture);
    if (buttons.empty() || buttons.back().right() <= picture.width() / 2)
        return std::nullopt;
    return buttons.back();
}

// Whether a button's caption (its light pixels) ends inside its face with
// face to spare on both sides.
::testing::AssertionResult CaptionWithinButton(const QImage& form, const QRect& button)
{
    int first = -1;
    int last = -1;
    for (int x = button.left(); x <= button.right(); ++x)
        if (LightPixels(form, QRect(x, button.top(), 1, button.height())) > 0) {
            first = first < 0 ? x : first;
            last = x;
        }
    if (first < 0)
        return ::testing::AssertionFailure() << "the button shows no caption";
    if (first - button.left() < 4 || button.right() - last < 4)
        return ::testing::AssertionFailure() << "the caption (x " << first << "-" << last
                                             << ") reaches the button's sides (x " << button.left() << "-"
                                             << button.right() << ")";
    return ::testing::AssertionSuccess();
}

// At the largest text size the monitor settings, opened from the band,
// show their button's caption "Speichern" whole: its text ends inside the
// button's face with face to spare on both sides (it read "Speicherr" in a
// button of the design's width).
TEST(RealInputTextSize, TheMonitorSettingsAtTheLargestTextSizeShowTheirButtonsCaptionWhole)
{
    LargestTextStart start;
    ASSERT_TRUE(StartedAtLargestText(start));
    XDisplay& display = *start.display;
    Input& input = *start.input;

    ASSERT_TRUE(BandButtonClicked(display, input, *start.run, MonitorButtonIndex));
    std::optional<QRect> shown;
    QImage form;
    std::optional<QRect> button;
    const bool painted = WindowPainted(
        display, input, MonitorTitle,
        [&](const QImage& picture) { return (button = LowestFaceButton(picture)).has_value(); }, shown, form);
    const std::string saved = SavePicture(form, NameInRun("text-size-monitor-settings"));
    ASSERT_TRUE(painted) << "no button on the monitor settings: " << saved;
    EXPECT_TRUE(QRect(0, 0, ScreenWidth, ScreenHeight).contains(*shown)) << saved;
    EXPECT_TRUE(CaptionWithinButton(form, *button)) << saved;
}

// The transfer monitor: the band's button after "Original senden".
constexpr size_t TransferMonitorButtonIndex = 9;
const std::string TransferMonitorTitle = "Übertragungsmonitor";

// At the largest text size the transfer monitor, opened from the band,
// shows its two buttons' captions whole ("Lösche fertige Übertragungen",
// "Übertragung Abbrechen"; they read "che fertige Übertragun" and
// "bertragung Abbreche" in buttons of the design's widths).
TEST(RealInputTextSize, TheTransferMonitorAtTheLargestTextSizeShowsItsButtonsCaptionsWhole)
{
    LargestTextStart start;
    ASSERT_TRUE(StartedAtLargestText(start));
    XDisplay& display = *start.display;
    Input& input = *start.input;

    ASSERT_TRUE(BandButtonClicked(display, input, *start.run, TransferMonitorButtonIndex));
    std::optional<QRect> shown;
    QImage form;
    std::vector<QRect> buttons;
    const bool painted = WindowPainted(
        display, input, TransferMonitorTitle,
        [&](const QImage& picture) { return (buttons = LowestFaceButtons(picture)).size() == 2; }, shown, form);
    const std::string saved = SavePicture(form, NameInRun("text-size-transfer-monitor"));
    std::string found;
    for (const QRect& button : buttons)
        found += " " + std::to_string(button.left()) + "-" + std::to_string(button.right()) + "," +
                 std::to_string(button.top()) + "-" + std::to_string(button.bottom());
    ASSERT_TRUE(painted) << "not two buttons on the transfer monitor but" << found << ": " << saved;
    EXPECT_TRUE(QRect(0, 0, ScreenWidth, ScreenHeight).contains(*shown)) << saved;
    for (const QRect& button : buttons)
        EXPECT_TRUE(CaptionWithinButton(form, button)) << saved;
}

// A panel of 26 pixels along the top edge, in a colour of its own.
constexpr int TopPanelHeight = 26;
constexpr QRgb TopPanelColour = 0xFF3A5F8C;

// At the largest text size under a desktop panel along the top, the overlay
// editor opened from the band stands whole in the work area with all its
// buttons whole: the bottom ones, "Einfügen" and "Löschen", were cut in
// half by the editor clamped to the work area.
TEST(RealInputTextSize, TheOverlayEditorAtTheLargestTextSizeUnderAPanelShowsItsButtonsWhole)
{
    ASSERT_TRUE(DesktopToolsInstalled());
    XDisplay display;
    ASSERT_TRUE(display.running()) << "Xvfb (or its window manager) did not start";
    std::unique_ptr<OtherClient> panel;
    ASSERT_TRUE(PanelShown(display, PanelEdge::Top, TopPanelHeight, TopPanelColour, panel));
    const QRect workArea(0, TopPanelHeight, ScreenWidth, ScreenHeight - TopPanelHeight);
    Input input(display);
    ProgramRun run(display, SettingsAtTextSize(LargestTextSize), std::vector<std::string>{});
    ASSERT_TRUE(run.waitForStudy(120)) << "the study did not open\n" << run.terminal();

    // The band at the top of the work area, on its page "Anzeige".
    input.moveTo(QPoint(200, 0));
    input.moveTo(QPoint(200, TopPanelHeight));
    MenuBandPlaces band;
    ASSERT_TRUE(WaitUntil(
        [&] { return (band = MenuBandOn(display.grab(workArea))).Tabs.size() > DisplayPageTab; }, WaitSeconds))
        << "the band shows " << band.Tabs.size() << " tabs: " << SavePicture(display.grab(), "text-size-overlay-no-band");
    input.click(band.Tabs[DisplayPageTab] + workArea.topLeft());
    // The page's buttons stand evenly apart; those under the band's logo at
    // its right end are not told from it by their faces: the overlay
    // editor's is found from the first two.
    ASSERT_TRUE(WaitUntil([&] { return (band = MenuBandOn(display.grab(workArea))).Buttons.size() >= 2; }, WaitSeconds))
        << "the page shows " << band.Buttons.size()
        << " buttons: " << SavePicture(display.grab(), "text-size-overlay-band-page");
    const QPoint step = band.Buttons[1] - band.Buttons[0];
    input.click(band.Buttons[0] + step * static_cast<int>(OverlayButtonIndex) + workArea.topLeft());

    std::optional<QRect> shown;
    QImage editor;
    std::vector<QRect> buttons;
    const bool painted = WindowPainted(
        display, input, OverlayTitle,
        [&](const QImage& picture) {
            buttons = FramedButtons(picture, 60);
            return buttons.size() >= 4;
        },
        shown, editor);
    const std::string saved = SavePicture(editor, NameInRun("text-size-overlay-editor"));
    SavePicture(display.grab(), NameInRun("text-size-overlay-editor-screen"));
    ASSERT_TRUE(shown.has_value()) << "no editor \"" << OverlayTitle << "\"" << Stacking(display);
    EXPECT_TRUE(painted) << buttons.size() << " whole buttons on the editor: " << saved;
    EXPECT_TRUE(workArea.contains(*shown)) << "editor " << shown->x() << "," << shown->y() << " " << shown->width()
                                           << "x" << shown->height() << ": " << saved;
    for (const QRect& button : buttons)
        EXPECT_EQ(CaptionFault(editor, button), "")
            << "button at " << button.x() << "," << button.y() << " " << button.width() << "x" << button.height()
            << ": " << saved;
}

} // namespace textsizeinput
