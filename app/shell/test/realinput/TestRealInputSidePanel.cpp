// The side panel as a person brings it out on the open demo study: the
// pointer onto the monitor's left edge, and the panel comes out over the
// viewers there, a window named as every window of the program, its study
// tree listing the open study; its "Fensterung" page shows the column
// headings of its lists readable. Pictures go to
// <build>/screenshots/realinput/side-panel-*.

#include "RealInputSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

// A namespace of its own: the unity build puts the real-input files together.
namespace sidepanelinput
{

using namespace realinput;

const QRect LungViewport = ViewportArea(2);
// The panel runs down the whole screen from its left edge: the program's
// name on the strip at its top, the study tree below that strip, and at
// its foot the tools button in the theme colour of the demo's settings,
// with a white line over it.
constexpr int TreeTop = 49;
constexpr int FootLine = ScreenHeight - 30;
const QRgb ThemeColour = qRgb(75, 147, 167);
// The panel is never narrower (larger fonts widen it).
constexpr int NarrowestPanel = 300;

// How far the panel's foot reaches from the screen's left edge: the tools
// button's top and bottom rows in the theme colour under the white line;
// 0 while the panel is not shown there.
int PanelFootWidth(const QImage& screen)
{
    int width = 0;
    while (width < ScreenWidth && qGray(screen.pixel(width, FootLine)) == 255 &&
           screen.pixel(width, FootLine + 2) == ThemeColour &&
           screen.pixel(width, ScreenHeight - 2) == ThemeColour)
        ++width;
    return width;
}

// The pages' tab row next to the foot, at a height between the tabs' top
// borders and their captions, where only the tabs' white side borders are
// white.
constexpr int TabBorderRow = FootLine - 18;

// Where the tabs of the row next to the panel's foot begin, and where the
// last one ends: the white runs of their borders from the panel's left edge;
// none while the pages are hidden.
std::vector<int> BottomTabBorders(const QImage& screen, int panelWidth)
{
    std::vector<int> borders;
    for (int x = 0; x < panelWidth; ++x)
        if (qGray(screen.pixel(x, TabBorderRow)) == 255 &&
            (x == 0 || qGray(screen.pixel(x - 1, TabBorderRow)) != 255))
            borders.push_back(x);
    return borders;
}

// The face of a list's column headings on the panel: a light blue, darker
// than their white text.
bool HeadingFace(QRgb pixel)
{
    return qGray(pixel) > 110 && qGray(pixel) < 200 && qBlue(pixel) > qRed(pixel) + 40;
}

// Where the pages' tab rows begin: the theme colour they lie on reaches the
// panel's right side from there down to the foot.
int TabRowsTop(const QImage& screen, int panelWidth)
{
    int top = FootLine;
    while (top > 0 && screen.pixel(panelWidth - 1, top - 1) == ThemeColour)
        --top;
    return top;
}

// The rows of the panel above its tabs that are mostly a heading's face,
// and the light (text) pixels in them.
struct HeadingRows {
    int Rows = 0;
    int Text = 0;
};

HeadingRows HeadingRowsOf(const QImage& screen, int panelWidth)
{
    HeadingRows headings;
    const int tabs = TabRowsTop(screen, panelWidth);
    for (int y = 0; y < tabs; ++y) {
        int face = 0;
        for (int x = 0; x < panelWidth; ++x)
            face += HeadingFace(screen.pixel(x, y)) ? 1 : 0;
        if (face * 2 < panelWidth)
            continue;
        ++headings.Rows;
        headings.Text += LightPixels(screen, QRect(0, y, panelWidth, 1));
    }
    return headings;
}

class RealInputSidePanel : public DemoProgramTest
{
  protected:
    void waitForShownStudy() override
    {
        ASSERT_TRUE(WaitUntil([&] { return MarkerIn(display->grab(), LungViewport) != "none"; }, WaitSeconds))
            << "the lung series is not shown" << logTail();
    }

    // The pointer onto the left edge and a little down along it, as a hand
    // does: the panel's width once it is out, 0 when it did not come.
    int bringOutThePanel()
    {
        EXPECT_EQ(PanelFootWidth(display->grab()), 0)
            << "the panel is out before the pointer reached the edge: "
            << SavePicture(display->grab(), "side-panel-early");
        input->moveTo(QPoint(0, ScreenHeight / 2));
        input->moveTo(QPoint(0, ScreenHeight / 2 + 20));
        int width = 0;
        EXPECT_TRUE(WaitUntil([&] { return (width = PanelFootWidth(display->grab())) >= NarrowestPanel; },
                              WaitSeconds))
            << "no side panel at the left edge: " << SavePicture(display->grab(), "side-panel-missing")
            << logTail();
        return width >= NarrowestPanel ? width : 0;
    }
};

TEST_F(RealInputSidePanel, TheLeftEdgeBringsOutThePanelNamedDevodirListingTheOpenStudy)
{
    const int width = bringOutThePanel();
    ASSERT_GT(width, 0);

    // Through X: a shown window of the program's name lies where the panel
    // shows.
    const QRect panel(0, 0, width, ScreenHeight);
    std::vector<QRect> named;
    const auto panelNamed = [&] {
        for (const QRect& window : named = input->windowsTitled("Devodir"))
            if (window.contains(panel.center()) && window.width() == width)
                return true;
        return false;
    };
    EXPECT_TRUE(WaitUntil(panelNamed, WaitSeconds))
        << "no window titled \"Devodir\" " << width << " pixels wide at the left edge; " << named.size()
        << " so titled are shown" << Stacking(*display);

    // The first row of the tree shows the demo study's patient in white on
    // the tree's dark ground ("PHANTOM ÜBUNG *01.01.1970 (DEMO-0001)"); an
    // empty tree shows no light pixel there. The band of the row's text
    // leaves out the top and bottom of the frame round the current row.
    const QRect firstRow(0, TreeTop + 4, width, 22);
    int text = 0;
    EXPECT_TRUE(WaitUntil([&] { return (text = LightPixels(display->grab(), firstRow)) > 400; }, WaitSeconds))
        << "the panel's study tree shows no study: " << text << " light pixels in its first row; "
        << SavePicture(display->grab(), "side-panel-empty-tree");
    // Text, not a light patch: most of the row is the tree's ground.
    EXPECT_LT(text, firstRow.width() * firstRow.height() / 3) << "the tree's first row is light all over";
    SavePicture(display->grab(panel), "side-panel");
}

// The demo starts with the pages hidden: the tools button at the foot shows
// them, the "Fensterung" tab (second in the row next to the foot, after
// "Monitorteilung") brings its page, whose two lists ("Original
// Fensterungen", "Standard Fensterungen") head their columns in white on a
// light blue face.
TEST_F(RealInputSidePanel, TheFensterungPageShowsTheHeadingsOfBothListsOnTheirFace)
{
    const int width = bringOutThePanel();
    ASSERT_GT(width, 0);
    input->click(QPoint(width / 2, ScreenHeight - 15));
    std::vector<int> borders;
    ASSERT_TRUE(WaitUntil([&] { return (borders = BottomTabBorders(display->grab(), width)).size() >= 3; },
                          WaitSeconds))
        << "the tools button showed no pages: " << SavePicture(display->grab(), "side-panel-no-pages");

    input->click(QPoint((borders[1] + borders[2]) / 2, TabBorderRow + 6));
    HeadingRows headings;
    const bool shown = WaitUntil(
        [&] {
            headings = HeadingRowsOf(display->grab(), width);
            return headings.Rows >= 30 && headings.Text >= 1500;
        },
        WaitSeconds);
    const std::string saved = SavePicture(stillScreen(), "side-panel-fensterung");
    // Each list's heading row is some 21 pixels high and shows
    // "Beschreibung", "Weite" and "Zentrum" in some 1100 white pixels.
    EXPECT_TRUE(shown) << "the lists' headings are not white on their face: " << headings.Rows
                       << " rows of the heading face with " << headings.Text << " light pixels; " << saved;
}

// The navigation window pinned beside the panel's place, the panel brought
// out, and the pointer moved from the panel onto the navigation window as a
// hand does: the panel goes back in for the navigation window at once (the
// log names the window it left for), not some seconds later, and the screen
// shows it gone while the pointer rests on the navigation window.
TEST_F(RealInputSidePanel, ThePanelGoesBackInWhenThePointerLeavesItForTheNavigationWindow)
{
    const std::optional<QRect> pinned = openPinnedNavigationWindow(QPoint(600, 250));
    ASSERT_TRUE(pinned.has_value());
    const QRect navigator = *pinned;

    const int width = bringOutThePanel();
    ASSERT_GT(width, 0);
    // A place on the navigation window clear of the panel.
    const QPoint onNavigator(std::max(navigator.left(), width) + 80, navigator.top() + 300);
    ASSERT_TRUE(navigator.contains(onNavigator) && onNavigator.x() < ScreenWidth)
        << "the navigation window lies at " << navigator.x() << "," << navigator.y() << ", the panel is " << width
        << " wide";

    input->moveTo(QPoint(width / 2, ScreenHeight / 2));
    input->moveTo(QPoint(width - 20, ScreenHeight / 2));
    EXPECT_GE(PanelFootWidth(display->grab()), NarrowestPanel) << "the panel went in under the pointer";
    input->moveTo(onNavigator);
    EXPECT_TRUE(run->waitForLog("Side panel hidden: pointer left for the navigation window", WaitSeconds))
        << "the panel did not go back in for the navigation window" << logTail();
    EXPECT_TRUE(WaitUntil([&] { return PanelFootWidth(display->grab()) == 0; }, WaitSeconds))
        << "the panel still shows: " << SavePicture(display->grab(), "side-panel-over-navigator");
    SavePicture(display->grab(), "side-panel-gone-for-navigator");
}

} // namespace sidepanelinput
