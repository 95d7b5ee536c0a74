// The viewports under a radiologist's hands, with real pointer and key events
// (XTest) on the demo study: quick drags that rearrange the viewports, the
// arrow keys after work in the navigation window, and the right click that
// brings the navigation window over a viewport. Pictures go to
// <build>/screenshots/realinput/.

#include "DevodirTestSupport.h"
#include "RealInputSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

// A namespace of its own: the unity build puts the real-input files together.
namespace viewportsinput {

using namespace realinput;

// The navigation window's title on the screen, and where its parts lie from
// its top-left corner: the close button, the "Messungen" group's caption and
// its tool rows ("Normaler Cursor" first, "Text einzeichnen" the ninth).
const std::string NavigatorTitle = "Downloads";
const QPoint NavigatorClose(638, 9);
const QPoint MeasurementGroupCaption(557, 658);
const QPoint FirstMeasurementTool(570, 156);
constexpr int MeasurementToolRow = 22;
constexpr int TextToolRow = 8;
// The lung series' viewport (bottom left, 40 images) and a point on its
// image left of the navigation window.
const QRect LungViewport = ViewportArea(2);
const QPoint OnTheLungImage(330, 760);

class RealInputViewports : public DemoProgramTest
{
protected:
    void waitForShownStudy() override
    {
        ASSERT_TRUE(WaitUntil([&] { return markers() == "1,1 2,1 3,1 4,1"; }, WaitSeconds)) << markers();
    }

    std::string markers() const
    {
        std::string joined;
        for (const std::string& marker : QuadrantMarkers(display->grab()))
            joined += (joined.empty() ? "" : " ") + marker;
        return joined;
    }

    std::optional<QPoint> navigator()
    {
        const std::optional<QRect> window = input->windowTitled(NavigatorTitle);
        return window ? std::optional<QPoint>(window->topLeft()) : std::nullopt;
    }

    // A click on the lung image, then the Down arrow: the image after the
    // one shown must follow.
    void expectDownStepsTheLungSeries(const std::string& picture)
    {
        input->click(OnTheLungImage);
        stillScreen();
        const std::string before = MarkerIn(display->grab(), LungViewport);
        ASSERT_EQ(before.substr(0, 2), "3,");
        const std::string next = "3," + std::to_string(std::stoi(before.substr(2)) + 1);
        input->key("Down");
        QImage shown;
        EXPECT_TRUE(
            WaitUntil([&] { return MarkerIn(shown = display->grab(), LungViewport) == next; }, WaitSeconds))
            << "the arrow key did not step: " << MarkerIn(shown, LungViewport) << ", the keyboard is with \""
            << input->focusedWindowTitle() << "\"";
        SavePicture(shown, picture);
    }
};

TEST_F(RealInputViewports, EveryQuickDragOfAViewportOntoTheNextSwapsThem)
{
    // Across the top row and through the navigation window's place: twelve
    // moves of 80 pixels, 30 ms apart, left and right by turns.
    const QPoint right(1440, 300);
    const QPoint left(480, 300);
    int swapped = 0;
    for (int i = 0; i < 20; ++i) {
        const bool leftwards = i % 2 == 0;
        input->drag(1, leftwards ? right : left, leftwards ? left : right, 12);
        const std::string expected = std::string(leftwards ? "2,1 1,1" : "1,1 2,1") + " 3,1 4,1";
        if (WaitUntil([&] { return markers() == expected; }, WaitSeconds))
            ++swapped;
        else
            SavePicture(display->grab(), "quick-drag-missed-" + std::to_string(i));
        // The next drag starts from what the screen shows.
        if (markers() != expected)
            break;
        stillScreen(2);
    }
    SavePicture(display->grab(), "quick-drags-after");
    EXPECT_EQ(swapped, 20) << markers() << logTail();
}

TEST_F(RealInputViewports, TheArrowKeysStepTheClickedViewerAfterTheNavigatorWasClosed)
{
    const std::optional<QPoint> corner = navigator();
    ASSERT_TRUE(corner.has_value()) << "no navigation window";
    input->click(*corner + NavigatorClose);
    ASSERT_TRUE(WaitUntil([&] { return !navigator(); }, WaitSeconds))
        << "the navigation window did not close";
    expectDownStepsTheLungSeries("arrow-after-navigator-closed");
}

TEST_F(RealInputViewports, TheArrowKeysStepTheClickedViewerAfterATextWasTypedAndEscaped)
{
    const std::optional<QPoint> corner = navigator();
    ASSERT_TRUE(corner.has_value()) << "no navigation window";
    input->click(*corner + MeasurementGroupCaption);
    stillScreen();
    input->click(*corner + FirstMeasurementTool + QPoint(0, TextToolRow * MeasurementToolRow));
    stillScreen();
    // The click selects the viewport; the next one places the text.
    input->click(OnTheLungImage);
    stillScreen();
    input->click(OnTheLungImage - QPoint(80, 60));
    stillScreen();
    for (const std::string key : {"a", "b", "c"})
        input->key(key);
    stillScreen();
    SavePicture(display->grab(), "text-typed");
    input->key("Escape");
    stillScreen();
    expectDownStepsTheLungSeries("arrow-after-text");
}

TEST_F(RealInputViewports, ARightClickBringsTheOpenNavigatorOverTheViewportWithTheKeyboard)
{
    ASSERT_TRUE(navigator().has_value()) << "no navigation window";
    ASSERT_NE(input->focusedWindowTitle(), NavigatorTitle);
    const QRect topLeft = ViewportArea(0);
    input->click(topLeft.center() - QPoint(200, 0), 3);
    std::optional<QRect> shown;
    EXPECT_TRUE(WaitUntil(
        [&] { return (shown = input->windowTitled(NavigatorTitle)) && topLeft.contains(shown->center()); },
        WaitSeconds))
        << "the navigation window is not over the clicked viewport";
    EXPECT_TRUE(WaitUntil([&] { return input->focusedWindowTitle() == NavigatorTitle; }, WaitSeconds))
        << "the keyboard is with \"" << input->focusedWindowTitle() << "\"";
    SavePicture(stillScreen(), "right-click-open-navigator");
    EXPECT_TRUE(run->logLinesAt("ERROR").empty());
}

} // namespace viewportsinput
