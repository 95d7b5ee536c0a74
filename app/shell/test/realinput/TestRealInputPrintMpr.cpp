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
// The menu band's tabs; its last, "Rekonstruktion", has "MPR Layout 1" as
// its first button.
constexpr size_t BandTabCount = 8;
// Inside the print window (its title bar included): the template list, its
// second entry once open ("Zwei Bilder Hochformat"), the page's grey margin
// and the inner part of the upper slot of the portrait page of two images.
const QPoint TemplateList(182, 285);
const QPoint SecondTemplate(144, 319);
const QPoint PageMargin(450, 100);
const QRect UpperSlot(480, 80, 440, 280);
// The row of the second entry of the open template list, light with dark
// letters; closed, the window's dark ground lies there.
const QRect SecondTemplateRow(40, 310, 200, 18);
// Left of a portrait page, its grey ground, and the page's middle, black
// while its viewports are empty: a landscape page is black at both, a page
// being built (hidden until its viewports are made) grey at both.
const QPoint LeftOfAPortraitPage(400, 400);
const QPoint MiddleOfThePage(700, 400);

// Whether the open template list shows its second entry.
bool TemplateListOpen(const QImage& window)
{
    int light = 0;
    for (int y = SecondTemplateRow.top(); y <= SecondTemplateRow.bottom(); ++y)
        for (int x = SecondTemplateRow.left(); x <= SecondTemplateRow.right(); ++x)
            light += qGray(window.pixel(x, y)) > 200 ? 1 : 0;
    return light > SecondTemplateRow.width() * SecondTemplateRow.height() / 2;
}

// Whether the window shows the portrait page of the template, built.
bool PortraitPageShown(const QImage& window)
{
    return qGray(window.pixel(LeftOfAPortraitPage)) > 100 && qGray(window.pixel(MiddleOfThePage)) < 20;
}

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
    // The band brought in at the top edge, its "Rekonstruktion" tab and the
    // tab's first button, each clicked once the band shows it: the band comes
    // when the pointer has rested at the edge, and a click before lands on
    // the viewport under it.
    std::optional<MenuBandPlaces> band = BandBroughtIn(*display, *input, 1);
    ASSERT_TRUE(band.has_value() && band->Tabs.size() == BandTabCount)
        << "no menu band at the top edge: " << SavePicture(grab(), "print-mpr-no-band");
    const std::vector<QPoint> firstPage = band->Buttons;
    input->click(band->Tabs.back());
    ASSERT_TRUE(WaitUntil(
        [&] {
            band = MenuBandOn(grab());
            return !band->Buttons.empty() && band->Buttons != firstPage;
        },
        WaitSeconds))
        << "the band does not show its page \"Rekonstruktion\": " << SavePicture(grab(), "print-mpr-no-page");
    input->click(band->Buttons.front());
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
    // The template chosen from its list once the list is open, and the
    // series dragged once the template's page is built: a click before the
    // list opens lands on the window beneath it, and the open list then
    // takes the drag's press to close itself.
    input->click(at + TemplateList);
    ASSERT_TRUE(WaitUntil([&] { return TemplateListOpen(display->grab(*window)); }, WaitSeconds))
        << "the template list did not open: " << SavePicture(grab(), "print-mpr-no-templates");
    SavePicture(grab(), "print-mpr-templates");
    input->click(at + SecondTemplate);
    QImage empty;
    ASSERT_TRUE(WaitUntil([&] { return PortraitPageShown(empty = display->grab(*window)); }, WaitSeconds))
        << "the template's page is not shown: " << SavePicture(empty, "print-mpr-no-template");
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
