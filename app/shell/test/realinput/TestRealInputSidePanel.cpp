// The side panel as a person brings it out on the open demo study: the
// pointer onto the monitor's left edge, and the panel comes out over the
// viewers there, a window named as every window of the program, its study
// tree listing the open study. Pictures go to
// <build>/screenshots/realinput/side-panel-*.

#include "RealInputSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A namespace of its own: the unity build puts the real-input files together.
namespace sidepanelinput {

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
           screen.pixel(width, FootLine + 2) == ThemeColour && screen.pixel(width, ScreenHeight - 2) == ThemeColour)
        ++width;
    return width;
}

class RealInputSidePanel : public DemoProgramTest
{
protected:
    void waitForShownStudy() override
    {
        ASSERT_TRUE(WaitUntil([&] { return MarkerIn(display->grab(), LungViewport) != "none"; }, WaitSeconds))
            << "the lung series is not shown" << logTail();
    }
};

TEST_F(RealInputSidePanel, TheLeftEdgeBringsOutThePanelNamedDevodirListingTheOpenStudy)
{
    ASSERT_EQ(PanelFootWidth(display->grab()), 0) << "the panel is out before the pointer reached the edge: "
                                                  << SavePicture(display->grab(), "side-panel-early");

    // Onto the left edge and a little down along it, as a hand does.
    input->moveTo(QPoint(0, ScreenHeight / 2));
    input->moveTo(QPoint(0, ScreenHeight / 2 + 20));
    int width = 0;
    ASSERT_TRUE(WaitUntil([&] { return (width = PanelFootWidth(display->grab())) >= NarrowestPanel; }, WaitSeconds))
        << "no side panel at the left edge: " << SavePicture(display->grab(), "side-panel-missing") << logTail();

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

} // namespace sidepanelinput
