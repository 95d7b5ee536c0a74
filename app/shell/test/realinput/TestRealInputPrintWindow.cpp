// The print window as a person reads it on the open demo study: Ctrl+P shows
// it, and of its two paper choices "Hoch" and "Quer", each clicked in turn,
// the one not chosen shows a hollow ring, the chosen one a filled disc; the
// window made as large as the screen shows a larger page preview, and made
// small again the page's first size. Pictures go to
// <build>/screenshots/realinput/print-window-*.

#include "RealInputSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// The page previews stand right of the window's column of controls.
constexpr int PagesLeft = 360;
const std::string PrintTitle = "Drucken";

// The paper's width on a picture of the print window: the longest black run
// along the row through the window's middle, right of its column (the empty
// viewports of the demo's page are black, its margin grey).
int PaperWidth(const QImage& window)
{
    const int y = window.height() / 2;
    int longest = 0;
    int run = 0;
    for (int x = PagesLeft; x < window.width(); ++x) {
        run = qGray(window.pixel(x, y)) < 16 ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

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
        EXPECT_TRUE(WaitUntil([&] { return (window = input->windowTitled(PrintTitle)).has_value(); }, WaitSeconds))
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

// The print window made as large as the screen, as maximising it does: the
// page preview grows with it (it kept its first size); back at its first
// place the page has its first size again.
TEST_F(RealInputPrintWindow, ThePagePreviewGrowsAndShrinksWithTheWindow)
{
    const std::optional<QRect> window = showThePrintWindow();
    ASSERT_TRUE(window.has_value());
    int first = 0;
    ASSERT_TRUE(WaitUntil([&] { return (first = PaperWidth(display->grab(*window))) > 400; }, WaitSeconds))
        << "no paper on the page: " << SavePicture(display->grab(*window), "print-window-no-paper");

    ASSERT_TRUE(input->placeTitled(PrintTitle, QRect(0, 0, ScreenWidth, ScreenHeight)));
    std::optional<QRect> grown;
    int wide = 0;
    const bool larger = WaitUntil(
        [&] {
            grown = input->windowTitled(PrintTitle);
            return grown.has_value() && grown->width() > window->width() + 400 &&
                   (wide = PaperWidth(display->grab(*grown))) > first * 5 / 4;
        },
        WaitSeconds);
    const std::string picture = SavePicture(stillScreen(), "print-window-maximised");
    ASSERT_TRUE(larger) << "the paper is " << wide << " wide in a window of "
                        << (grown ? grown->width() : 0) << ", " << first << " in one of " << window->width() << ": "
                        << picture << Stacking(*display);

    ASSERT_TRUE(input->placeTitled(PrintTitle, *window));
    int again = 0;
    EXPECT_TRUE(WaitUntil(
        [&] {
            const std::optional<QRect> shown = input->windowTitled(PrintTitle);
            return shown.has_value() && shown->size() == window->size() &&
                   (again = PaperWidth(display->grab(*shown))) == first;
        },
        WaitSeconds))
        << "the paper is " << again << " wide, at first " << first << ": "
        << SavePicture(display->grab(), "print-window-restored");
}

} // namespace printwindowinput
