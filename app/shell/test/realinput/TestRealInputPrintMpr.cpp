// The print page after an MPR layout, with real pointer and key events on
// the demo study: the soft tissue series opened in "MPR Layout 1" from the
// menu band's "Rekonstruktion" tab, the layout closed with F9, the 2 x 2
// layout back with F4, then the series dragged onto the upper slot of the
// print template "Zwei Bilder Hochformat": the slot shows its image, and
// the log tells of no invalid file. Pictures go to
// <build>/screenshots/realinput/print-mpr-*.

#include "DevodirTestSupport.h"
#include "RealInputSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

// A namespace of its own: the unity build puts the real-input files together.
namespace printmprinput
{

using namespace realinput;

const std::string AllFourSeries = "1,1 2,1 3,1 4,1";
// A point on the soft tissue series' image (top right), and one on its
// viewport beside the print window.
const QPoint OnTheSoftTissueImage(1440, 300);
const QPoint BesideThePrintWindow(1750, 300);
// The menu band's "Rekonstruktion" tab and the tab's first button, "MPR
// Layout 1".
const QPoint ReconstructionTab(1606, 16);
const QPoint FirstReconstructionButton(613, 63);
// Inside the print window (its title bar included): the template list, its
// second entry once open ("Zwei Bilder Hochformat"), the page's grey margin
// and the inner part of the upper slot of the portrait page of two images.
const QPoint TemplateList(182, 285);
const QPoint SecondTemplate(144, 319);
const QPoint PageMargin(450, 100);
const QRect UpperSlot(480, 80, 440, 280);

class RealInputPrintMpr : public DemoProgramTest
{
  protected:
    void waitForShownStudy() override
    {
        ASSERT_TRUE(WaitUntil([&] { return markers() == AllFourSeries; }, WaitSeconds)) << markers();
    }

    std::string markers() const
    {
        std::string joined;
        for (const std::string& marker : QuadrantMarkers(display->grab()))
            joined += (joined.empty() ? "" : " ") + marker;
        return joined;
    }
};

TEST_F(RealInputPrintMpr, TheSourceOfAClosedMprLayoutDroppedOnThePrintPageShowsItsImage)
{
    input->click(OnTheSoftTissueImage);
    stillScreen();
    const QImage before = grab();
    // The band at the top edge, its "Rekonstruktion" tab and first button.
    input->moveTo(QPoint(ScreenWidth / 2, 0));
    stillScreen();
    input->click(ReconstructionTab);
    stillScreen();
    input->click(FirstReconstructionButton);
    QImage shown;
    ASSERT_TRUE(
        WaitUntil([&] { return DifferentPixels(before, shown = grab(), before.rect()) > 200000; }, WaitSeconds))
        << "no MPR layout" << logTail();
    const QImage mprLayout = stillScreen(5);
    SavePicture(mprLayout, "print-mpr-layout");

    // F9 closes the layout, F4 sets 2 x 2 again. A key pressed while the
    // last key's action still runs is consumed (the screen may already show
    // the 2 x 2 layout while F9's action loads the series back), so F4
    // waits for the screen F9 brings and for its action's end.
    input->moveTo(OnTheSoftTissueImage);
    input->key("F9");
    ASSERT_TRUE(WaitUntil([&] { return DifferentPixels(mprLayout, grab(), mprLayout.rect()) > 200000; },
                          WaitSeconds))
        << "F9 did not close the MPR layout" << logTail();
    ASSERT_TRUE(run->waitForLog("Shortcut CLOSE_MPR done")) << "F9's action did not end" << logTail();
    stillScreen(5);
    input->key("F4");
    ASSERT_TRUE(WaitUntil([&] { return markers() == AllFourSeries; }, WaitSeconds))
        << "F4 did not bring the 2 x 2 layout back: " << markers() << logTail();
    // The key's layout is told in the log, as every thing the user did.
    EXPECT_TRUE(run->waitForLog("Layout 3 set on the selected viewport's monitor by \"Monitoraufteilung 2X2\""))
        << logTail();
    SavePicture(stillScreen(5), "print-mpr-closed");

    input->key("ctrl+p");
    std::optional<QRect> window;
    ASSERT_TRUE(WaitUntil([&] { return (window = input->windowTitled("Drucken")).has_value(); }, WaitSeconds))
        << "no print window";
    const QPoint at = window->topLeft();
    ASSERT_TRUE(WaitUntil([&] { return qGray(display->grab().pixel(at + PageMargin)) > 100; }, WaitSeconds))
        << "the print window shows no page";
    // The template chosen from its list.
    input->click(at + TemplateList);
    stillScreen();
    SavePicture(grab(), "print-mpr-templates");
    input->click(at + SecondTemplate);
    stillScreen();
    const QImage empty = display->grab(*window);
    SavePicture(empty, "print-mpr-template");

    input->drag(1, BesideThePrintWindow, at + UpperSlot.center(), 12);
    QImage page;
    EXPECT_TRUE(WaitUntil(
        [&] {
            page = display->grab(*window);
            return LitPixels(page, UpperSlot) > UpperSlot.width() * UpperSlot.height() / 10;
        },
        WaitSeconds))
        << "the upper slot stays black" << logTail();
    SavePicture(still(*window, 5), "print-mpr-dropped");
    const std::string log = run->log();
    EXPECT_EQ(log.find("Invalid file loaded"), std::string::npos) << logTail();
    EXPECT_EQ(log.find("Kein Bildobjekt vorhanden"), std::string::npos) << logTail();
    for (const std::string& line : run->logLinesAt("WARN "))
        EXPECT_NE(line.substr(line.find("[WARN ]") + 8).find_first_not_of(" \t\r"), std::string::npos)
            << "an empty WARN line";
}

} // namespace printmprinput
