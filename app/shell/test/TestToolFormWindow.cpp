// The window of a tool form: its procedure behind the keep-on-top hook, fed
// by the form's show, move and activation events.

#include "TestShellSupport.h"

#include "ToolFormWindow.h"
#include "WinWidgetWindow.h"
#include "WinWindows.h"

#include <algorithm>

using namespace shelltest;

namespace {

class ToolFormWindowTest : public ::testing::Test
{
protected:
    IsolatedEnvironment environment;
    RecordingController controller;
};

TEST_F(ToolFormWindowTest, ShowingTheToolUnderAViewerFrameLiftsItAndReachesItsProcedure)
{
    TForm frameForm;
    frameForm.resize(300, 200);
    HWND frame = RegisterWidgetWindow(&frameForm, "TMonitorFormular", [](UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    frameForm.Show();
    settleWithSentMessages();

    // The messages outlive the form: hiding it on destruction still reaches its procedure.
    std::vector<UINT> messages;
    TForm toolForm;
    toolForm.resize(100, 80);
    HWND tool = RegisterToolFormWindow(&toolForm, "TNavigationForm", [&](UINT message, WPARAM, LPARAM) -> LRESULT {
        messages.push_back(message);
        return message == WM_ERASEBKGND ? 1 : 0;
    });
    ASSERT_NE(tool, nullptr);
    BringWindowToTop(frame);
    settleWithSentMessages();
    ASSERT_LT(windowPlace(frame), windowPlace(tool));

    toolForm.Show();
    settleWithSentMessages();
    EXPECT_LT(windowPlace(tool), windowPlace(frame));
    EXPECT_NE(std::find(messages.begin(), messages.end(), WM_SHOWWINDOW), messages.end());

    messages.clear();
    toolForm.move(40, 50);
    settleWithSentMessages();
    EXPECT_NE(std::find(messages.begin(), messages.end(), WM_WINDOWPOSCHANGED), messages.end());
    // Other messages go straight to the form's procedure with its answer.
    EXPECT_EQ(SendMessageA(tool, WM_ERASEBKGND, 0, 0), 1);
}

TEST_F(ToolFormWindowTest, AHiddenToolIsLeftWhereItIs)
{
    TForm frameForm;
    HWND frame = RegisterWidgetWindow(&frameForm, "TMonitorFormular", [](UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    frameForm.Show();
    TForm toolForm;
    HWND tool = RegisterToolFormWindow(&toolForm, "TCineForm", nullptr);
    ASSERT_NE(tool, nullptr);
    BringWindowToTop(frame);
    settleWithSentMessages();
    toolForm.move(10, 10);
    settleWithSentMessages();
    EXPECT_LT(windowPlace(frame), windowPlace(tool));
    EXPECT_EQ(RegisterToolFormWindow(nullptr, "TCineForm", nullptr), nullptr);
}

} // namespace
