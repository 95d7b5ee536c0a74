// The stacking order of this process's windows as walks read it, and its
// mapping to Qt windows, under the offscreen platform.

#include "WinMessages.h"
#include "WinWidgetWindow.h"
#include "WinWindowTestSupport.h"
#include "WinWindows.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace winapitest;

// Collects the handles from the top of the stacking order down, so index 0 is the topmost window.
std::vector<HWND> walk()
{
    std::vector<HWND> order;
    for (HWND window = GetTopWindow(nullptr); window != nullptr; window = GetWindow(window, GW_HWNDNEXT))
        order.push_back(window);
    return order;
}

// The same top-down order read through EnumWindows instead of GetWindow; the callback returns true
// to keep the enumeration going to the end.
std::vector<TQVString> stackedClasses()
{
    std::vector<TQVString> names;
    EnumWindows([&](HWND window) {
        names.push_back(GetWindowClassName(window));
        return true;
    });
    return names;
}

class WinStackingTest : public ::testing::Test
{
protected:
    void SetUp() override { testApplication(); }
    // The handles go before the QWindows they were registered with. A handle that a test has
    // already destroyed, such as b in the first test, is passed again, and the result is ignored.
    void TearDown() override
    {
        for (HWND window : windows)
            DestroyWindow(window);
        qWindows.clear();
    }

    // Creates a hidden QWindow and registers it under the class name. Windows are appended in
    // creation order, so qWindows[0] belongs to the first handle a test makes. The unique_ptr
    // keeps each QWindow at its address while the vector grows, and the handler logs what arrives
    // in messages under the class name.
    HWND makeWindow(const TQVString& className, WindowOptions options = {})
    {
        qWindows.push_back(std::make_unique<QWindow>());
        HWND window = RegisterWindow(
            qWindows.back().get(), className,
            [this, className](UINT message, WPARAM wParam, LPARAM) -> LRESULT {
                messages.push_back({className, message, wParam});
                return 0;
            },
            std::move(options));
        EXPECT_NE(window, nullptr);
        windows.push_back(window);
        return window;
    }

    // One received message; lParam is not kept.
    struct Seen {
        TQVString className;
        UINT message;
        WPARAM wParam;
    };
    RuntimeFolderScope runtimeFolder;
    std::vector<std::unique_ptr<QWindow>> qWindows;
    std::vector<HWND> windows;
    std::vector<Seen> messages;
};

TEST_F(WinStackingTest, WalksSeeTheNewestWindowFirst)
{
    HWND a = makeWindow("TestA");
    HWND b = makeWindow("TestB");
    HWND c = makeWindow("TestC");
    EXPECT_EQ(walk(), (std::vector<HWND>{c, b, a}));
    EXPECT_EQ(GetWindow(a, GW_HWNDPREV), b);
    EXPECT_EQ(GetWindow(c, GW_HWNDPREV), nullptr);
    EXPECT_EQ(GetWindow(a, GW_HWNDFIRST), c);
    EXPECT_EQ(GetWindow(c, GW_HWNDLAST), a);
    // The class name is matched without regard to case.
    EXPECT_EQ(FindWindowA("testb"), b);
    EXPECT_EQ(FindWindowA("TestD"), nullptr);
    // With a window as argument the call asks for its topmost child, and a has none.
    EXPECT_EQ(GetTopWindow(a), nullptr);
    DestroyWindow(b);
    EXPECT_EQ(walk(), (std::vector<HWND>{c, a}));
    // A destroyed handle has no neighbours, although a still lies below where b was.
    EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), nullptr);
}

TEST_F(WinStackingTest, TopmostWindowStaysAboveALaterActivatedNormalWindow)
{
    HWND tool = makeWindow("TestTool");
    HWND frame = makeWindow("TestFrame");
    EXPECT_EQ(stackedClasses(), (std::vector<TQVString>{"TestFrame", "TestTool"}));

    ASSERT_TRUE(SetWindowPos(tool, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE));
    EXPECT_EQ(walk(), (std::vector<HWND>{tool, frame}));
    ASSERT_TRUE(SetForegroundWindow(frame));
    // Both calls raise the frame only as far as the top of the normal band, so the tool stays in
    // front.
    ASSERT_TRUE(BringWindowToTop(frame));
    EXPECT_EQ(walk(), (std::vector<HWND>{tool, frame}));

    // Qt's windows follow the model once the event loop ran.
    pumpEvents();
    EXPECT_TRUE(qWindows[0]->flags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(qWindows[1]->flags().testFlag(Qt::WindowStaysOnTopHint));

    // Ending the top-most state puts it at the top of the normal band.
    ASSERT_TRUE(SetWindowPos(tool, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE));
    EXPECT_EQ(walk(), (std::vector<HWND>{tool, frame}));
    // The order is still the one from before the change, so only raising the frame past the tool
    // shows that the tool has left the top-most band.
    ASSERT_TRUE(SetForegroundWindow(frame));
    EXPECT_EQ(walk(), (std::vector<HWND>{frame, tool}));
    pumpEvents();
    EXPECT_FALSE(qWindows[0]->flags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST_F(WinStackingTest, TheNotTopmostTopmostPairReassertsWithoutTouchingQtTwice)
{
    std::vector<bool> applied;
    WindowOptions counting;
    // Replaces the step that hands the stay-on-top state to Qt with a recorder, so each entry in
    // applied is one such change.
    counting.binding.setStaysOnTop = [&](bool on) { applied.push_back(on); };
    HWND tool = makeWindow("TestTool", counting);
    HWND other = makeWindow("TestOtherTool");
    ASSERT_TRUE(SetWindowPos(tool, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    ASSERT_TRUE(SetWindowPos(other, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    // Within the top-most band the window placed last is on top.
    EXPECT_EQ(walk(), (std::vector<HWND>{other, tool}));
    pumpEvents();
    EXPECT_EQ(applied, (std::vector<bool>{true}));

    const UINT flags = SWP_NOSENDCHANGING | SWP_NOMOVE | SWP_NOSIZE;
    // Both calls run before the event loop does. The order changes at once, from other, tool to
    // tool, other, but when the loop runs the tool is top-most just as it was last applied, so
    // applied gets no second entry.
    ASSERT_TRUE(SetWindowPos(tool, HWND_NOTOPMOST, 0, 0, 0, 0, flags));
    ASSERT_TRUE(SetWindowPos(tool, HWND_TOPMOST, 0, 0, 0, 0, flags));
    EXPECT_EQ(walk(), (std::vector<HWND>{tool, other}));
    pumpEvents();
    EXPECT_EQ(applied, (std::vector<bool>{true}));
}

TEST_F(WinStackingTest, AShownWindowComesToTheTopOfItsBand)
{
    HWND dialog = makeWindow("TestDialog");
    HWND frame = makeWindow("TestFrame");
    HWND tool = makeWindow("TestTool");
    ASSERT_TRUE(SetWindowPos(tool, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE));
    qWindows[1]->show();
    // Creation order already puts the frame above the dialog, so the later swap can only come from
    // showing the dialog.
    ASSERT_EQ(walk(), (std::vector<HWND>{tool, frame, dialog}));

    // Made before the frame, shown after it: in front of it, not of the
    // top-most window.
    qWindows[0]->show();
    EXPECT_EQ(walk(), (std::vector<HWND>{tool, dialog, frame}));
}

TEST_F(WinStackingTest, ActivationByTheWindowSystemRaisesTheWindowInTheModel)
{
    HWND first = makeWindow("TestFirst");
    HWND second = makeWindow("TestSecond");
    qWindows[0]->show();
    qWindows[1]->show();
    EXPECT_TRUE(IsWindowVisible(first));
    // The request goes through Qt rather than SetForegroundWindow, so the model learns of it only
    // while events are processed; hence the wait.
    qWindows[0]->requestActivate();
    ASSERT_TRUE(pumpUntil([&] { return GetForegroundWindow() == first; }));
    EXPECT_EQ(walk(), (std::vector<HWND>{first, second}));
    qWindows[1]->requestActivate();
    ASSERT_TRUE(pumpUntil([&] { return GetForegroundWindow() == second; }));
    EXPECT_EQ(walk(), (std::vector<HWND>{second, first}));
}

// The offscreen platform never deactivates the application again, so the
// change is seen once per process: the parent below runs this case alone in
// a process of its own, whatever ran before it here.
TEST_F(WinStackingTest, DISABLED_ApplicationActivationInAFreshProcess)
{
    // If the application were already active, no activation change would follow and the test would
    // prove nothing.
    ASSERT_NE(QGuiApplication::applicationState(), Qt::ApplicationActive);
    HWND shown = makeWindow("TestShown");
    // Never shown, yet it must receive WM_ACTIVATEAPP as well, since the message concerns the
    // whole application.
    makeWindow("TestHidden");
    EXPECT_EQ(GetForegroundWindow(), nullptr);
    qWindows[0]->show();
    qWindows[0]->requestActivate();
    ASSERT_TRUE(pumpUntil([&] { return GetForegroundWindow() == shown; }));
    std::vector<TQVString> activated;
    for (const Seen& m : messages) {
        if (m.message == WM_ACTIVATEAPP && m.wParam == 1)
            activated.push_back(m.className);
    }
    // Sorted because the order of delivery does not matter here; a window told twice would still
    // fail the comparison.
    std::sort(activated.begin(), activated.end());
    EXPECT_EQ(activated, (std::vector<TQVString>{"TestHidden", "TestShown"}));
}

TEST(WinStacking, ApplicationActivationReachesEveryWindow)
{
    std::string output;
    // Runs the disabled case above in a child process. An exit status of 0 alone would not be
    // enough, because a filter that matches no test also ends with 0; the summary line shows that
    // one test really ran.
    const int status =
        devodirtest::RunTestsInChild("WinStackingTest.DISABLED_ApplicationActivationInAFreshProcess", {}, output);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << output;
}

TEST_F(WinStackingTest, MinimisingAWindowSendsSizeMinimizedAndMakesItIconic)
{
    HWND viewer = makeWindow("TestViewer");
    qWindows[0]->show();
    EXPECT_FALSE(IsIconic(viewer));
    qWindows[0]->showMinimized();
    ASSERT_TRUE(pumpUntil([&] { return IsIconic(viewer); }));
    int minimized = 0;
    // Adds 1 for each match, so a repeated SIZE_MINIMIZED fails the test as much as a missing one.
    for (const Seen& m : messages)
        minimized += m.message == WM_SIZE && m.wParam == SIZE_MINIMIZED;
    EXPECT_EQ(minimized, 1);
    qWindows[0]->showNormal();
    ASSERT_TRUE(pumpUntil([&] { return !IsIconic(viewer); }));
}

TEST_F(WinStackingTest, AWidgetKeepsShowingWhenItBecomesTopmost)
{
    QWidget widget;
    HWND window = RegisterWidgetWindow(&widget, "TestWidget", [](UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    ASSERT_NE(window, nullptr);
    windows.push_back(window);
    widget.show();
    // Qt hides a visible widget when its window flags change, so it has to be shown again for the
    // visibility checks below to hold.
    ASSERT_TRUE(SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    pumpEvents();
    EXPECT_TRUE(widget.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(widget.isVisible());
    EXPECT_TRUE(IsWindowVisible(window));
    // Without SWP_NOMOVE and SWP_NOSIZE this one call ends the top-most state and also moves the
    // widget to 10, 20 and sizes it to 300 by 200.
    ASSERT_TRUE(SetWindowPos(window, HWND_NOTOPMOST, 10, 20, 300, 200, SWP_NOACTIVATE));
    pumpEvents();
    EXPECT_FALSE(widget.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(widget.isVisible());
    EXPECT_EQ(widget.pos(), QPoint(10, 20));
    EXPECT_EQ(widget.size(), QSize(300, 200));
    // The widget is local and is gone before TearDown runs, so its handle is destroyed here and
    // taken off the list.
    DestroyWindow(window);
    windows.pop_back();
}

TEST_F(WinStackingTest, StackingCallsRefuseStrangers)
{
    HWND a = makeWindow("TestA");
    // An unknown handle is refused both as the window to move and as the window to insert after.
    EXPECT_FALSE(SetWindowPos(reinterpret_cast<HWND>(intptr_t(0x7777)), HWND_TOPMOST, 0, 0, 0, 0, 0));
    EXPECT_FALSE(SetWindowPos(a, reinterpret_cast<HWND>(intptr_t(0x7777)), 0, 0, 0, 0, 0));
    EXPECT_FALSE(BringWindowToTop(nullptr));
    // With SWP_NOZORDER the call succeeds although it has nothing to change.
    EXPECT_TRUE(SetWindowPos(a, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE));
    EXPECT_EQ(walk(), (std::vector<HWND>{a}));
}

} // namespace
