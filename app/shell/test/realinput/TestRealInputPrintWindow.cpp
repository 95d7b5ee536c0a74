// The print window as a person reads it on the open demo study: Ctrl+P shows
// it, and of its two paper choices "Hoch" and "Quer", each clicked in turn,
// the one not chosen shows a hollow ring, the chosen one a filled disc. Pictures go to
// <build>/screenshots/realinput/print-window-*.

#include "RealInputSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>

// A namespace of its own: the unity build puts the real-input files together.
namespace printwindowinput
{

using namespace realinput;

const QPoint OnTheLungImage(330, 760);
// Inside the print window (its caption included): the page's grey margin,
// and where the indicators of "Hoch" and "Quer" stand at the normal text
// size.
const QPoint PageMargin(450, 100);
const QPoint PortraitIndicator(77, 132);
const QPoint LandscapeIndicator(191, 132);

std::string Described(const std::optional<RadioIndicator>& indicator)
{
    if (!indicator.has_value())
        return "none";
    std::ostringstream text;
    text << indicator->Light << " light pixels in " << indicator->Box.width() << "x" << indicator->Box.height()
         << " at " << indicator->Box.x() << "," << indicator->Box.y()
         << (indicator->HollowMiddle ? ", hollow" : ", filled");
    return text.str();
}

class RealInputPrintWindow : public DemoProgramTest
{
  protected:
    void waitForShownStudy() override
    {
        ASSERT_TRUE(WaitUntil([&] { return MarkerIn(display->grab(), ViewportArea(2)) != "none"; }, WaitSeconds))
            << "the lung series is not shown" << logTail();
    }

    // Ctrl+P over the lung image; where the print window then shows its page.
    std::optional<QRect> showThePrintWindow()
    {
        input->moveTo(OnTheLungImage);
        input->key("ctrl+p");
        std::optional<QRect> window;
        EXPECT_TRUE(WaitUntil([&] { return (window = input->windowTitled("Drucken")).has_value(); }, WaitSeconds))
            << "no print window" << logTail();
        if (!window.has_value())
            return std::nullopt;
        const QPoint at = window->topLeft();
        EXPECT_TRUE(WaitUntil([&] { return qGray(display->grab().pixel(at + PageMargin)) > 100; }, WaitSeconds))
            << "the print window shows no page";
        return window;
    }

    // The chosen indicator is a filled disc with far more light than the
    // other's hollow ring.
    void expectChosen(const QImage& window, QPoint chosen, QPoint other, const std::string& picture)
    {
        const std::optional<RadioIndicator> on = RadioIndicatorNear(window, chosen);
        const std::optional<RadioIndicator> off = RadioIndicatorNear(window, other);
        ASSERT_TRUE(on.has_value() && off.has_value())
            << "indicators not found: " << Described(on) << "; " << Described(off) << ": " << picture;
        EXPECT_TRUE(off->HollowMiddle) << "the choice not made reads as made: " << Described(off) << ": " << picture;
        EXPECT_GT(on->Light, off->Light * 4 / 3)
            << "the choice made: " << Described(on) << "; the other: " << Described(off) << ": " << picture;
    }
};

TEST_F(RealInputPrintWindow, ThePaperChoiceNotMadeShowsAHollowRing)
{
    const std::optional<QRect> window = showThePrintWindow();
    ASSERT_TRUE(window.has_value());
    struct Choice
    {
        QPoint clicked;
        QPoint other;
        std::string picture;
    };
    const Choice choices[] = {{PortraitIndicator, LandscapeIndicator, "print-window-portrait"},
                              {LandscapeIndicator, PortraitIndicator, "print-window-landscape"}};
    for (const Choice& choice : choices) {
        SCOPED_TRACE(choice.picture);
        input->click(window->topLeft() + choice.clicked);
        // The click has turned the choice once the other is a ring.
        QImage shown;
        EXPECT_TRUE(WaitUntil(
            [&] {
                const std::optional<RadioIndicator> other = RadioIndicatorNear(shown = display->grab(*window), choice.other);
                return other.has_value() && other->HollowMiddle;
            },
            WaitSeconds))
            << "the choice not made is no ring: " << Described(RadioIndicatorNear(shown, choice.other)) << ": "
            << SavePicture(shown, choice.picture + "-not-turned");
        shown = still(*window);
        expectChosen(shown, choice.clicked, choice.other, SavePicture(shown, choice.picture));
    }
}

} // namespace printwindowinput
