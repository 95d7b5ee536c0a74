// The program on a desktop whose panel lies along the top of the screen
// (CTest runs these checks without and with a window manager): the viewers
// start below the panel, and the menu band comes when the pointer rests in
// the top rows of the work area or on the panel above the program's
// monitor, as people push the pointer against the top of the screen; it
// came at one pixel row only. Pictures go to
// <build>/screenshots/realinput/top-panel-*.

#include "RealInputSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

// A namespace of its own: the unity build puts the real-input files together.
namespace toppanelinput {

using namespace realinput;

// A panel of 26 pixels along the top edge, in a colour of its own.
constexpr int PanelHeight = 26;
constexpr QRgb PanelColour = 0xFF3A5F8C;
const QRect PanelFreeArea(0, PanelHeight, ScreenWidth, ScreenHeight - PanelHeight);
// A point of the lung series' image (bottom left viewport of the work area).
const QPoint OnTheLungImage(330, PanelHeight + 760);

// Where the pointer rests, and whether the band is to come.
struct RestCase {
    const char* name;
    QPoint at;
    bool bandComes;
};

const RestCase RestCases[] = {
    {"on the panel, pushed against the screen's top", QPoint(200, 0), true},
    {"on the panel's middle row", QPoint(960, PanelHeight / 2), true},
    {"on the work area's first row", QPoint(200, PanelHeight), true},
    {"on the work area's second row", QPoint(700, PanelHeight + 1), true},
    {"on the work area's fifth row", QPoint(200, PanelHeight + 4), true},
    {"on the image, well below the top rows", QPoint(200, PanelHeight + 60), false},
};

TEST(RealInputTopPanel, TheBandComesWithThePointerRestingOnThePanelOrTheTopRowsOfTheWorkArea)
{
    ASSERT_TRUE(DesktopToolsInstalled());
    XDisplay display;
    ASSERT_TRUE(display.running()) << "Xvfb (or its window manager) did not start";
    std::unique_ptr<OtherClient> panel;
    ASSERT_TRUE(PanelShown(display, PanelEdge::Top, PanelHeight, PanelColour, panel));
    DemoStudy study;
    ASSERT_TRUE(study.written()) << "make_demo_study did not write the study";
    ProgramRun run(display, study);
    Input input(display);
    ASSERT_TRUE(run.waitForStudy(90)) << run.logTail();
    // The band shows at the top of the work area, below the panel.
    const auto bandShown = [&] { return BandShown(display.grab(PanelFreeArea)); };
    const auto viewersShown = [&] {
        const QImage screen = display.grab();
        return MarkerIn(screen, QRect(0, PanelHeight + ScreenHeight / 2 - PanelHeight / 2, ScreenWidth / 2,
                                      ScreenHeight / 2 - PanelHeight / 2)) != "none";
    };
    ASSERT_TRUE(WaitUntil(viewersShown, WaitSeconds)) << "the lung series is not shown" << run.logTail();
    input.focusAt(OnTheLungImage);

    for (const RestCase& c : RestCases) {
        SCOPED_TRACE(c.name);
        // The band away: the pointer on the image below it.
        input.moveTo(OnTheLungImage);
        input.moveTo(OnTheLungImage + QPoint(4, 4));
        ASSERT_TRUE(WaitUntil([&] { return !bandShown(); }, WaitSeconds))
            << "the band stays over the viewers: "
            << SavePicture(display.grab(), NameInRun("top-panel-band-stays"));
        // Up to the point, as a hand moves, and resting there.
        input.moveTo(QPoint(c.at.x(), c.at.y() + 40));
        input.moveTo(c.at);
        if (c.bandComes) {
            EXPECT_TRUE(WaitUntil(bandShown, WaitSeconds))
                << "no band with the pointer at " << c.at.x() << "," << c.at.y() << ": "
                << SavePicture(display.grab(), NameInRun("top-panel-no-band")) << Stacking(display);
        } else {
            // Some fifteen of the program's looks at the pointer.
            EXPECT_FALSE(WaitUntil(bandShown, 1.5))
                << "the band came over the image with the pointer at " << c.at.x() << "," << c.at.y() << ": "
                << SavePicture(display.grab(), NameInRun("top-panel-band-over-image"));
        }
    }
    SavePicture(display.grab(), NameInRun("top-panel"));
    // The panel stays whole above the program's windows.
    const QImage screen = display.grab(QRect(0, 0, ScreenWidth, PanelHeight));
    int panelPixels = 0;
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x)
            panelPixels += (screen.pixel(x, y) & 0xFFFFFFu) == (PanelColour & 0xFFFFFFu) ? 1 : 0;
    EXPECT_EQ(panelPixels, ScreenWidth * PanelHeight) << "the program's windows cover the panel" << Stacking(display);
    EXPECT_FALSE(run.finished()) << run.logTail();
}

} // namespace toppanelinput
