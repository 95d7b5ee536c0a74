// The program among the desktop's other programs (CTest runs these checks
// without and with a window manager): a report editor the user activates
// beside the pinned navigation window stays above it. Pictures go to
// <build>/screenshots/realinput/others-*.

#include "RealInputSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A namespace of its own: the unity build puts the real-input files together.
namespace othersinput
{

using namespace realinput;

// The lung series' viewport (bottom left).
const QRect LungViewport = ViewportArea(2);
// The navigation window's pin, left of its close button on the caption.
const QPoint NavigatorPin(597, 9);
// The navigation window's size on the demo.
const QSize NavigatorSize(675, 786);
// The report editor's ground.
constexpr QRgb EditorColour = 0xE8D8B0u;

// Pixels of an area of the screen in a colour.
int PixelsOf(const QImage& screen, const QRect& area, QRgb colour)
{
    int count = 0;
    const QRect inside = area & screen.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            count += (screen.pixel(x, y) & 0xFFFFFFu) == (colour & 0xFFFFFFu) ? 1 : 0;
    return count;
}

class RealInputOtherPrograms : public DemoProgramTest
{
  protected:
    void waitForShownStudy() override
    {
        ASSERT_TRUE(WaitUntil([&] { return MarkerIn(display->grab(), LungViewport) == "3,1"; }, WaitSeconds))
            << "the lung series is not shown";
    }
};

// The navigation window pinned over the top right viewport; a report editor
// ("Befundung", another X client) opened over its left half and activated
// as a person does: the editor is seen whole above it and tops the
// stacking, also after the program's once-a-second lifts of its tool
// windows above its viewers.
TEST_F(RealInputOtherPrograms, AReportEditorActivatedBesideThePinnedNavigationWindowStaysAboveIt)
{
    input->click(QPoint(1500, 250), 3);
    std::optional<QPoint> corner;
    ASSERT_TRUE(WaitUntil(
        [&] {
            corner = NavigationWindowAt(display->grab());
            return corner.has_value() && ViewportArea(1).contains(*corner + QPoint(300, 300));
        },
        WaitSeconds))
        << "the navigation window is not over the top right viewport" << Stacking(*display);
    corner = NavigationWindowAt(stillScreen());
    ASSERT_TRUE(corner.has_value());
    input->click(*corner + NavigatorPin);
    stillScreen();
    const QRect navigator(*corner, NavigatorSize);

    OtherClient editor(*display, "Befundung", QRect(corner->x() - 300, corner->y() + 100, 600, 400), EditorColour);
    ASSERT_TRUE(editor.shown());
    ASSERT_TRUE(WaitUntil([&] { return input->windowTitled("Befundung").has_value(); }, WaitSeconds))
        << "the report editor is not shown" << Stacking(*display);
    ASSERT_TRUE(input->activateTitled("Befundung")) << "the report editor did not become active" << Stacking(*display);
    const std::optional<QRect> shown = display->placeOfWindowTitled("Befundung");
    ASSERT_TRUE(shown.has_value());
    const QRect overlap = *shown & navigator;
    ASSERT_GT(overlap.width() * overlap.height(), 100 * 100);

    // The editor's part over the navigation window shows the editor, and
    // the editor tops the stacking.
    const auto editorOnTop = [&] {
        const QImage screen = display->grab();
        const std::vector<std::string> titles = display->stackedWindowTitles();
        return PixelsOf(screen, overlap, EditorColour) == overlap.width() * overlap.height() && !titles.empty() &&
               titles.back() == "Befundung";
    };
    EXPECT_TRUE(WaitUntil(editorOnTop, WaitSeconds)) << "the editor is not above the navigation window"
                                                    << Stacking(*display);
    // Four of the program's lifts of its tool windows: none covers the
    // editor.
    EXPECT_FALSE(WaitUntil([&] { return !editorOnTop(); }, 4.5))
        << "the navigation window came over the active editor" << Stacking(*display);
    SavePicture(display->grab(), "others-editor-beside-navigator-" + WindowManagerOfRun());
}

} // namespace othersinput
