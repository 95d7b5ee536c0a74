// The dialogs a person opens from a viewer, by a key or a click on the band,
// take the keyboard (CTest runs these checks without and with a window
// manager): the keys typed next go to the dialog, not to the navigation
// window ("Downloads") or the viewer it was opened from. Pictures go to
// <build>/screenshots/realinput/dialog-focus-*.

#include "RealInputSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

// A namespace of its own: the unity build puts the real-input files together.
namespace dialogfocusinput
{

using namespace realinput;

// The lung series' viewport (bottom left) and a point on its image.
const QRect LungViewport = ViewportArea(2);
const QPoint OnTheLungImage(330, 760);
// A point of the top edge that brings the band in.
const QPoint TopEdge(200, 0);

// How the person opens the dialog: its key in the viewer (or in the
// navigation window, which the person worked in last), or the band's button
// of that index (first page).
struct DialogCase {
    const char* name;
    const char* key;
    size_t bandButton;
    const char* title;
    bool fromNavigationWindow = false;
};
constexpr size_t NoButton = static_cast<size_t>(-1);

class RealInputDialogFocus : public DemoProgramTest, public ::testing::WithParamInterface<DialogCase>
{
protected:
    void waitForShownStudy() override
    {
        ASSERT_TRUE(WaitUntil([&] { return MarkerIn(display->grab(), LungViewport) == "3,1"; }, WaitSeconds))
            << "the lung series is not shown" << logTail();
    }

    // The title of the window the keys go to now: the one with the input
    // focus, which under a window manager is also the one it made active.
    std::string keyboardWindow()
    {
        const std::string focused = input->focusedWindowTitle();
        if (display->windowManager().empty())
            return focused;
        const std::string active = display->activeWindowTitle();
        return active == focused ? focused : "focus: " + focused + ", active: " + active;
    }
};

// The navigation window is shown beside the viewers (the start shows it);
// the dialog is opened as the person does, and the keyboard moves to it
// and stays there through the program's once-a-second lifts of its tool
// windows.
TEST_P(RealInputDialogFocus, TheOpenedDialogTakesTheKeyboard)
{
    const DialogCase& c = GetParam();
    std::optional<QRect> navigation;
    ASSERT_TRUE(WaitUntil([&] { return (navigation = input->windowTitled("Downloads")).has_value(); }, WaitSeconds))
        << "the navigation window is not shown" << Stacking(*display);
    if (c.fromNavigationWindow) {
        ASSERT_TRUE(input->activateTitled("Downloads")) << Stacking(*display);
        input->moveTo(navigation->center());
        input->key(c.key);
    } else if (c.key != nullptr) {
        input->moveTo(OnTheLungImage);
        input->key(c.key);
    } else {
        input->moveTo(TopEdge);
        MenuBandPlaces band;
        ASSERT_TRUE(WaitUntil([&] { return (band = MenuBandOn(display->grab())).Buttons.size() > c.bandButton; },
                              WaitSeconds))
            << "the band shows " << band.Buttons.size() << " buttons";
        input->click(band.Buttons[c.bandButton]);
    }
    ASSERT_TRUE(WaitUntil([&] { return input->windowTitled(c.title).has_value(); }, WaitSeconds))
        << "no window \"" << c.title << "\"" << Stacking(*display) << logTail();

    std::string keyboard;
    const bool taken = WaitUntil([&] { return (keyboard = keyboardWindow()) == c.title; }, WaitSeconds);
    SavePicture(display->grab(), std::string("dialog-focus-") + c.name + "-" + WindowManagerOfRun());
    ASSERT_TRUE(taken) << "the keyboard is with \"" << keyboard << "\", not the dialog" << Stacking(*display);
    // Three of the program's lifts of its tool windows above the viewers:
    // none takes the keyboard from the dialog.
    EXPECT_FALSE(WaitUntil([&] { return (keyboard = keyboardWindow()) != c.title; }, 3.5))
        << "the keyboard went to \"" << keyboard << "\"" << Stacking(*display);
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, RealInputDialogFocus,
    ::testing::Values(DialogCase{"send", "ctrl+m", NoButton, "Original senden"},
                      DialogCase{"send_from_navigation", "ctrl+m", NoButton, "Original senden", true},
                      DialogCase{"print", "ctrl+p", NoButton, "Drucken"},
                      DialogCase{"settings", nullptr, 4, "Einstellungen"},
                      // A modal one.
                      DialogCase{"monitors", nullptr, 3, "Monitor Einstellungen"}),
    [](const ::testing::TestParamInfo<DialogCase>& info) { return std::string(info.param.name); });

} // namespace dialogfocusinput
