// The navigation window and the keyboard as a desktop has them (CTest runs
// these checks without and with a window manager): the window is seen above
// the viewers, a right click brings it over the clicked viewport also when
// it is open already, and the viewer the user clicked keeps the keys beside
// it while the tool windows are lifted above the viewers once a second.
// Pictures go to <build>/screenshots/realinput/desktop-*.

#include "RealInputSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// A namespace of its own: the unity build puts the real-input files together.
namespace desktopinput
{

using namespace realinput;

// The lung series' viewport (bottom left, 40 images).
const QRect LungViewport = ViewportArea(2);
// The navigation window's pin, left of its close button on the caption,
// from the window's top right corner (the window is as wide as its rows
// need).
const QPoint NavigatorPinFromRight(-78, 9);

// The log's lines of the navigation window's openings and of the closings
// of auto-closing windows.
std::string NavigationLines(const std::string& log)
{
    std::string lines;
    size_t start = 0;
    while (start < log.size()) {
        const size_t end = std::min(log.find('\n', start), log.size());
        const std::string line = log.substr(start, end - start);
        if (line.find("Navigation window opened") != std::string::npos ||
            line.find("Closing \"") != std::string::npos)
            lines += "\n" + line;
        start = end + 1;
    }
    return lines;
}

// Pixels of a picture darker than mid-grey.
int DarkPixels(const QImage& picture)
{
    int count = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            count += qGray(picture.pixel(x, y)) < 110 ? 1 : 0;
    return count;
}

class RealInputDesktop : public DemoProgramTest
{
  protected:
    void waitForShownStudy() override
    {
        ASSERT_TRUE(WaitUntil([&] { return MarkerIn(display->grab(), LungViewport) == "3,1"; }, WaitSeconds))
            << "the lung series is not shown";
    }

    // The save form's face (509 x 324) inside its borders, below its caption.
    struct HangingSaveFace
    {
        QRect dialog;
        QPoint at;
        QRect suffixField() const { return QRect(at + QPoint(200, 60 + 2 + 51), QSize(289, 28)); }
        // The indicator of "Serien Nummer verwenden", the first choice of
        // the middle strip.
        QPoint numberChoice() const { return at + QPoint(20 + 7, 60 + 2 + 96 + 13); }
    };

    // "Hängung speichern" from the navigation window's group of the
    // layouts; its face once shown.
    std::optional<HangingSaveFace> openHangingSaveDialog()
    {
        // With "Messungen" open the next group's caption stands below it, and
        // that group's tools one row each below the captions above it;
        // "Hängung speichern" is its fourteenth, and six of the rows above
        // it show their names on two lines, 24 px taller each.
        const QPoint measurementGroupCaption(557, 658);
        const QPoint layoutGroupCaption(557, 685);
        const QPoint saveHangingEntry(570, 183 + 13 * 22 + 6 * 24);
        const std::optional<QPoint> navigator = NavigationWindowAt(display->grab());
        EXPECT_TRUE(navigator.has_value()) << "no navigation window";
        if (!navigator.has_value())
            return std::nullopt;
        input->click(*navigator + measurementGroupCaption);
        stillScreen();
        input->click(*navigator + layoutGroupCaption);
        SavePicture(stillScreen(), "desktop-hanging-group");
        input->click(*navigator + saveHangingEntry);
        std::optional<QRect> dialog;
        EXPECT_TRUE(WaitUntil([&] { return (dialog = input->windowTitled("Hängung speichern")).has_value(); },
                              WaitSeconds))
            << "no dialog \"Hängung speichern\"" << logTail();
        if (!dialog.has_value())
            return std::nullopt;
        stillScreen();
        const int border = (dialog->width() - 509) / 2;
        return HangingSaveFace{*dialog, dialog->topLeft() + QPoint(border, 28)};
    }

    // The navigation window over a viewport, seen on the screen.
    bool navigatorOver(const QRect& viewport)
    {
        const std::optional<QPoint> corner = NavigationWindowAt(display->grab());
        return corner.has_value() && viewport.contains(*corner + QPoint(300, 300));
    }
};

TEST_F(RealInputDesktop, TheNavigationWindowIsSeenAboveTheViewersFromTheStart)
{
    QImage shown;
    EXPECT_TRUE(
        WaitUntil([&] { return NavigationWindowAt(shown = display->grab()).has_value(); }, WaitSeconds))
        << "the navigation window is not seen" << Stacking(*display);
    SavePicture(shown, "desktop-start");
}

// Right clicks outside the open navigation window, on the viewport under it
// at the bottom right: each brings it over that viewport, and it stays
// until the user clicks elsewhere; the log lines of the failure message
// show the order of the openings and closings.
TEST_F(RealInputDesktop, EveryRightClickOnAViewerBringsTheOpenNavigationWindowOverItsViewport)
{
    const QRect bottomRight = ViewportArea(3);
    const QPoint clicked(1850, 1000);
    constexpr int Clicks = 8;
    const std::string opening = "Navigation window opened";
    const std::string closing = "Closing \"Downloads\"";
    const size_t closedBefore = Occurrences(run->log(), closing);
    int open = 0;
    for (int i = 0; i < Clicks; ++i) {
        // From the second click on, the window stands over the viewport
        // already: the screen shows this click's work only once the program
        // has taken the click, which it logs. A busy program took longer
        // than the screen's stillness, and the check read the state between.
        const size_t openings = Occurrences(run->log(), opening);
        input->click(clicked, 3);
        if (!run->waitForLogCount(opening, openings + 1, WaitSeconds) ||
            !WaitUntil([&] { return navigatorOver(bottomRight); }, WaitSeconds)) {
            SavePicture(display->grab(), "desktop-right-click-missed-" + std::to_string(i));
            continue;
        }
        ++open;
    }
    // A window that closed after a click (it went when its activation
    // settled) logged its closing, however soon it came back.
    const QImage settled = stillScreen();
    SavePicture(settled, "desktop-right-clicks");
    EXPECT_EQ(open, Clicks) << "the navigation window stayed away after " << Clicks - open << " of " << Clicks
                            << " right clicks" << Stacking(*display) << NavigationLines(run->log());
    EXPECT_EQ(Occurrences(run->log(), closing), closedBefore)
        << "the navigation window closed during the right clicks" << NavigationLines(run->log());
    EXPECT_TRUE(WaitUntil([&] { return navigatorOver(bottomRight); }, WaitSeconds))
        << "the navigation window is not over the clicked viewport" << Stacking(*display);
}

// The navigation window pinned over the top right viewport, then a click on
// the lung viewer: the keys go to that viewer, also after the once-a-second
// lifts of the tool windows above the viewers have run.
TEST_F(RealInputDesktop, TheClickedViewerKeepsTheKeysBesideThePinnedNavigationWindow)
{
    input->click(QPoint(1500, 250), 3);
    ASSERT_TRUE(WaitUntil([&] { return navigatorOver(ViewportArea(1)); }, WaitSeconds))
        << "the navigation window is not over the top right viewport" << Stacking(*display);
    stillScreen();
    const std::optional<QRect> navigator = input->windowTitled("Downloads");
    ASSERT_TRUE(navigator.has_value());
    input->click(QPoint(navigator->right() + 1, navigator->top()) + NavigatorPinFromRight);
    SavePicture(stillScreen(), "desktop-pinned");

    // The click selects the lung viewport and gives it the keyboard; six
    // wheel notches page its series down.
    input->click(QPoint(300, 800));
    stillScreen();
    input->wheel(6);
    QImage shown;
    ASSERT_TRUE(
        WaitUntil([&] { return MarkerIn(shown = display->grab(), LungViewport) == "3,7"; }, WaitSeconds))
        << MarkerIn(shown, LungViewport);
    // Three lifts of the tool windows: the user reads the image meanwhile.
    std::this_thread::sleep_for(std::chrono::seconds(3));

    int stepped = 0;
    std::string keyboard;
    for (int i = 1; i <= 5; ++i) {
        const std::string previous = "3," + std::to_string(7 - i);
        input->key("Up");
        if (!WaitUntil([&] { return MarkerIn(shown = display->grab(), LungViewport) == previous; },
                       WaitSeconds)) {
            keyboard = input->focusedWindowTitle();
            break;
        }
        ++stepped;
    }
    SavePicture(shown, "desktop-keys-after-lifts");
    EXPECT_EQ(stepped, 5) << "Up did not step the clicked viewer; the keyboard is with \"" << keyboard << "\""
                          << Stacking(*display);
    // The pinned window is still seen above the viewers.
    EXPECT_TRUE(navigatorOver(ViewportArea(1)))
        << "the pinned navigation window is not seen" << Stacking(*display);
}

// "Hängung speichern" from the navigation window's tool group of the
// layouts: its suffix field takes what the user types, and "Speichern"
// without the image server tells the user that the hanging was not saved.
TEST_F(RealInputDesktop, TheHangingSaveDialogTakesTypingAndSaysWhyNothingWasSaved)
{
    const std::optional<HangingSaveFace> face = openHangingSaveDialog();
    ASSERT_TRUE(face.has_value());
    const QRect suffixField = face->suffixField();
    input->click(suffixField.center());
    stillScreen(2);
    // The text cursor alone is one thin dark line; the typed word shows.
    const int cursorOnly = DarkPixels(display->grab(suffixField));
    for (const std::string key : {"K", "n", "i", "e"})
        input->key(key);
    int typed = 0;
    EXPECT_TRUE(WaitUntil([&] { return (typed = DarkPixels(display->grab(suffixField))) > cursorOnly + 60; },
                          WaitSeconds))
        << "the suffix field shows nothing typed (" << typed << " dark pixels, " << cursorOnly
        << " before); the keyboard is with \"" << input->focusedWindowTitle() << "\"";
    SavePicture(display->grab(face->dialog), "desktop-hanging-typed");

    // "Speichern", left of "Abbrechen" in the bottom strip.
    input->click(face->at + QPoint(509 - 2 * 145 - 30 + 72, 324 - 30));
    EXPECT_TRUE(WaitUntil(
        [&] {
            return run->terminal().find(
                       "MessageBox [Hängung speichern] Die Hängung wurde nicht gespeichert: ") !=
                   std::string::npos;
        },
        WaitSeconds))
        << "no message that the hanging was not saved\n"
        << run->terminal();
    EXPECT_TRUE(run->log().find("Hanging not saved: ") != std::string::npos);
}

// Tab leaves the suffix field for the next choice of the form, as in any
// form: what is typed then no longer goes into the field, and the space bar
// makes "Serien Nummer verwenden" the choice.
TEST_F(RealInputDesktop, TabLeavesTheHangingSuffixForTheNextChoice)
{
    const std::optional<HangingSaveFace> face = openHangingSaveDialog();
    ASSERT_TRUE(face.has_value());
    const QRect suffixField = face->suffixField();
    input->click(suffixField.center());
    stillScreen(2);
    for (const std::string key : {"K", "n", "i", "e"})
        input->key(key);
    int typed = 0;
    ASSERT_TRUE(WaitUntil([&] { return (typed = DarkPixels(display->grab(suffixField))) > 60; },
                          WaitSeconds))
        << "the suffix field shows nothing typed; the keyboard is with \"" << input->focusedWindowTitle() << "\"";
    const std::optional<RadioIndicator> before = RadioIndicatorNear(display->grab(), face->numberChoice());
    ASSERT_TRUE(before.has_value() && before->HollowMiddle)
        << "\"Serien Nummer verwenden\" is no ring before: "
        << SavePicture(display->grab(face->dialog), "desktop-hanging-tab-before");

    input->key("Tab");
    for (const std::string key : {"x", "y", "z", "space"})
        input->key(key);
    std::optional<RadioIndicator> chosen;
    const bool turned = WaitUntil(
        [&] {
            chosen = RadioIndicatorNear(display->grab(), face->numberChoice());
            return chosen.has_value() && chosen->Light > before->Light * 4 / 3;
        },
        WaitSeconds);
    const QImage shown = still(face->dialog);
    const std::string picture = SavePicture(shown, "desktop-hanging-tab");
    EXPECT_TRUE(turned) << "space after Tab did not choose \"Serien Nummer verwenden\": " << picture;
    // "xyz" went elsewhere: the field holds no more than "Knie" and a cursor.
    const int after = DarkPixels(display->grab(suffixField));
    EXPECT_LE(after, typed + 15) << "the keys after Tab went into the suffix field (" << typed << " dark pixels, "
                                 << after << " after): " << picture;
}

} // namespace desktopinput
