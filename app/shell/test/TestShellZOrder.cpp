// Tool windows kept above the viewer frames, read from the z-order model of
// the window table (no window manager under the offscreen platform).

#include "TestShellSupport.h"

#include "ProcessEntry.h"
#include "SettingsGlobals.h"
#include "StartScreen.h"
#include "ToolFormWindow.h"
#include "WinWidgetWindow.h"
#include "WinWindows.h"

#include <algorithm>
#include <vector>

using namespace shelltest;

namespace {

class ZOrderTest : public ::testing::Test
{
protected:
    // A shown top-level window of the class, registered in the window table.
    HWND makeWindow(std::unique_ptr<TForm>& form, const char* className, bool show = true)
    {
        form = std::make_unique<TForm>();
        form->resize(200, 100);
        HWND window = RegisterWidgetWindow(form.get(), className, [](UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
        if (show)
            form->Show();
        settleWithSentMessages();
        return window;
    }

    // Raises the window to the top of its band, as activating it would.
    static void raise(HWND window)
    {
        BringWindowToTop(window);
        settleWithSentMessages();
    }

    // The navigation window shown above the frames, then a click on a frame
    // put the frame over it; a dialog of the class opened after that, the
    // top window.
    struct DialogAfterNavigation {
        HWND frame;
        HWND navigation;
        HWND dialog;
    };
    DialogAfterNavigation openDialogAfterNavigation(const char* dialogClass)
    {
        HWND frame = makeWindow(frameForm, "TMonitorFormular");
        HWND navigation = makeWindow(toolForm, "TNavigationForm");
        controller.form->KeepToolFormOnTop(navigation, WM_SHOWWINDOW, 1, 0);
        raise(frame);
        HWND dialog = makeWindow(dialogForm, dialogClass, false);
        raise(frame);
        dialogForm->Show();
        controller.form->KeepToolFormOnTop(dialog, WM_SHOWWINDOW, 1, 0);
        settleWithSentMessages();
        return {frame, navigation, dialog};
    }

    IsolatedEnvironment environment;
    RecordingController controller;
    std::unique_ptr<TForm> toolForm;
    std::unique_ptr<TForm> frameForm;
    std::unique_ptr<TForm> dialogForm;
};

TEST_F(ZOrderTest, ToolShownUnderAViewerFrameEndsAboveIt)
{
    HWND tool = makeWindow(toolForm, "TCineForm");
    HWND frame = makeWindow(frameForm, "TMonitorFormular");
    raise(frame);
    ASSERT_LT(windowPlace(frame), windowPlace(tool));
    ASSERT_TRUE(controller.form->IsUnderViewerFrame(tool));

    controller.form->KeepToolFormOnTop(tool, WM_SHOWWINDOW, 1, 0);
    settleWithSentMessages();
    EXPECT_LT(windowPlace(tool), windowPlace(frame));
    EXPECT_EQ(GetTopWindow(), tool);

    // Top-most: raising the frame again leaves the tool above it.
    raise(frame);
    EXPECT_LT(windowPlace(tool), windowPlace(frame));
}

TEST_F(ZOrderTest, ToolAboveEveryFrameIsLeftAlone)
{
    HWND frame = makeWindow(frameForm, "TMonitorFormular");
    HWND tool = makeWindow(toolForm, "TCineForm");
    raise(tool);
    ASSERT_FALSE(controller.form->IsUnderViewerFrame(tool));

    controller.form->KeepToolFormOnTop(tool, WM_SHOWWINDOW, 1, 0);
    controller.form->KeepToolWindowOnTop(tool);
    settleWithSentMessages();
    raise(frame); // a tool that was made top-most would stay above
    EXPECT_LT(windowPlace(frame), windowPlace(tool));
}

TEST_F(ZOrderTest, WithoutViewerFramesNothingBecomesTopmost)
{
    HWND tool = makeWindow(toolForm, "TCineForm");
    HWND other = makeWindow(frameForm, "TDensityForm");
    raise(other);
    EXPECT_FALSE(controller.form->IsUnderViewerFrame(tool));
    controller.form->KeepToolFormOnTop(tool, WM_SHOWWINDOW, 1, 0);
    settleWithSentMessages();
    EXPECT_LT(windowPlace(other), windowPlace(tool));
}

TEST_F(ZOrderTest, TimerLiftsShownToolsOnlyAndPositionChangesToo)
{
    HWND tool = makeWindow(toolForm, "TCineForm", false);
    HWND frame = makeWindow(frameForm, "TMonitorFormular");
    raise(frame);
    controller.form->Calls.ZOrderToolWindows = [&] { return std::vector<HWND>{nullptr, tool}; };

    controller.form->ZOrderTimerTimer();
    WINDOWPOS position;
    position.flags = SWP_NOMOVE | SWP_NOSIZE;
    controller.form->KeepToolFormOnTop(tool, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&position));
    settleWithSentMessages();
    EXPECT_LT(windowPlace(frame), windowPlace(tool)); // hidden: untouched

    toolForm->Show();
    settleWithSentMessages();
    raise(frame);
    ASSERT_LT(windowPlace(frame), windowPlace(tool));
    controller.form->ZOrderTimerTimer();
    settleWithSentMessages();
    EXPECT_LT(windowPlace(tool), windowPlace(frame));
}

TEST_F(ZOrderTest, TheTimerLeavesTheDialogShownLastInFront)
{
    const DialogAfterNavigation windows = openDialogAfterNavigation("TColorSet");
    HWND frame = windows.frame;
    HWND navigation = windows.navigation;
    HWND dialog = windows.dialog;
    ASSERT_EQ(GetTopWindow(), dialog);

    // The timer visits the dialog before the navigation window.
    controller.form->Calls.ZOrderToolWindows = [&] { return std::vector<HWND>{dialog, navigation}; };
    controller.form->ZOrderTimerTimer();
    settleWithSentMessages();
    EXPECT_EQ(GetTopWindow(), dialog);
    EXPECT_LT(windowPlace(navigation), windowPlace(frame));
}

// The other ways a tool window under a viewer frame is lifted: every window
// of the program hears of the program's activation, top window first, and a
// moved tool window hears of its move. The navigation window lifted so
// stays behind the print window opened after it (before, it covered the
// print window's button until the timer found a window under a frame again,
// which with nothing left under a frame was never).
struct HookLift {
    const char* name;
    UINT message;
    friend void PrintTo(const HookLift& lift, std::ostream* out) { *out << lift.name; }
};

class ZOrderHookLiftTest : public ZOrderTest, public ::testing::WithParamInterface<HookLift>
{
};

TEST_P(ZOrderHookLiftTest, LeavesTheDialogShownLastInFront)
{
    const DialogAfterNavigation print = openDialogAfterNavigation("TImagePrinter");
    ASSERT_EQ(GetTopWindow(), print.dialog);
    ASSERT_TRUE(controller.form->IsUnderViewerFrame(print.navigation));

    WINDOWPOS position;
    position.flags = SWP_NOMOVE | SWP_NOSIZE;
    for (HWND window : {print.dialog, print.navigation})
        controller.form->KeepToolFormOnTop(window, GetParam().message, 1, reinterpret_cast<LPARAM>(&position));
    settleWithSentMessages();
    EXPECT_EQ(GetTopWindow(), print.dialog);
    EXPECT_LT(windowPlace(print.navigation), windowPlace(print.frame));
}

INSTANTIATE_TEST_SUITE_P(Messages, ZOrderHookLiftTest,
                         ::testing::Values(HookLift{"ProgramActivated", WM_ACTIVATEAPP},
                                           HookLift{"PositionChanged", WM_WINDOWPOSCHANGED}),
                         [](const ::testing::TestParamInfo<HookLift>& info) { return std::string(info.param.name); });

TEST_F(ZOrderTest, PositionChangeOfAShownToolLiftsIt)
{
    HWND tool = makeWindow(toolForm, "TCineForm");
    HWND frame = makeWindow(frameForm, "TMonitorFormular");
    raise(frame);
    WINDOWPOS position;
    position.flags = SWP_NOMOVE | SWP_NOSIZE;
    controller.form->KeepToolFormOnTop(tool, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&position));
    settleWithSentMessages();
    EXPECT_LT(windowPlace(tool), windowPlace(frame));
}

// A tool form registered as the program's tool forms are: its own move
// reaches the controller form's keep-on-top through the hook the program
// sets, and without that hook only the form's own procedure.
TEST_F(ZOrderTest, AToolFormsMoveReachesTheControllerThroughTheProgramsHook)
{
    toolForm = std::make_unique<TForm>();
    toolForm->resize(200, 100);
    std::vector<UINT> ownMessages;
    HWND tool = RegisterToolFormWindow(toolForm.get(), "TCineForm", [&](UINT message, WPARAM, LPARAM) -> LRESULT {
        ownMessages.push_back(message);
        return 0;
    });
    ASSERT_NE(tool, nullptr);
    toolForm->Show();
    settleWithSentMessages();
    HWND frame = makeWindow(frameForm, "TMonitorFormular");
    raise(frame);
    ASSERT_LT(windowPlace(frame), windowPlace(tool));

    const auto keepOnTop = KeepToolFormOnTopCall;
    KeepToolFormOnTopCall = nullptr;
    ownMessages.clear();
    toolForm->move(40, 30);
    settleWithSentMessages();
    EXPECT_LT(windowPlace(frame), windowPlace(tool));
    EXPECT_NE(std::find(ownMessages.begin(), ownMessages.end(), WM_WINDOWPOSCHANGED), ownMessages.end());

    KeepToolFormOnTopCall = keepOnTop;
    toolForm->move(60, 50);
    settleWithSentMessages();
    EXPECT_LT(windowPlace(tool), windowPlace(frame));
    ForgetToolFormWindow(toolForm.get());
}

TEST_F(ZOrderTest, StartScreenIsCentredOnTheChosenMonitor)
{
    auto screen = std::make_unique<TStartScreen>();
    screen->resize(401, 301);
    StartScreen = screen.get();
    MonitorTable[0] = std::make_unique<MonitorRecord>(MonitorRecord{0, 0, 1920, 1080, 1920, 1080, 0, true, 1});
    MonitorTable[1] = std::make_unique<MonitorRecord>(MonitorRecord{1920, 0, 3200, 1024, 1280, 1024, 1, true, 1});
    MonitorCount = 2;

    controller.form->ShowStartScreenOnMonitor(2);
    EXPECT_TRUE(screen->isVisible());
    // left = 1920 + 1280 / 2 - 401 / 2, top = 0 + 1024 / 2 - 301 / 2 (halves truncated)
    EXPECT_EQ(screen->pos(), QPoint(1920 + 640 - 200, 512 - 150));

    // A monitor without a record changes nothing.
    controller.form->ShowStartScreenOnMonitor(3);
    controller.form->ShowStartScreenOnMonitor(0);
    EXPECT_EQ(screen->pos(), QPoint(1920 + 640 - 200, 512 - 150));

    StartScreen = nullptr;
    MonitorTable[0].reset();
    MonitorTable[1].reset();
    MonitorCount = 0;
}

} // namespace
