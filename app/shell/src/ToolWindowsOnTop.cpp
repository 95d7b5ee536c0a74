// Tool windows kept above the viewer frames, which cover whole monitors: the
// hook every tool form calls from its window procedure and the once-a-second
// z-order timer. Also the start screen shown on one monitor.

#include "TNEWDATAFORM.h"

#include "ControllerGlobals.h"
#include "FloatingWindows.h"
#include "HubMessages.h"
#include "ProcessEntry.h"
#include "SettingsGlobals.h"
#include "StartScreen.h"
#include "WinWindows.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <unistd.h>

namespace {

constexpr UINT KeepFlags = SWP_NOSENDCHANGING | SWP_NOMOVE | SWP_NOSIZE;
// The once-a-second lift changes the stacking only: the keyboard stays with
// the window that has it (the viewer the user clicked), under any window
// manager.
constexpr UINT LiftFlags = KeepFlags | SWP_NOACTIVATE;

// A tool form belongs to the viewer frame under it, as the floating windows
// do.
void BelongToViewerFrame(HWND toolWindow)
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (FindWindowOfReceiver(widget) == toolWindow) {
            ::BelongToViewerFrame(*widget);
            return;
        }
    }
}

} // namespace

bool TNEWDATAFORM::IsUnderViewerFrame(HWND toolWindow)
{
    const TQVString toolClass = GetWindowClassName(toolWindow);
    bool under = false;
    // One walk from the top: the first viewer frame or window of the tool's
    // class decides.
    EnumWindows([&](HWND window) {
        char name[256];
        const int length = GetClassNameA(window, name, 255);
        const TQVString className(name, static_cast<size_t>(length > 0 ? length : 0));
        if (className == ViewerFrameWindowClass) {
            under = true;
            return false;
        }
        if (!toolClass.empty() && className == toolClass)
            return false;
        return true;
    });
    return under;
}

void TNEWDATAFORM::KeepToolFormOnTop(HWND toolWindow, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_WINDOWPOSCHANGING:
    case WM_WINDOWPOSCHANGED: {
        const auto* position = reinterpret_cast<const WINDOWPOS*>(lParam);
        if (position != nullptr && IsWindowVisible(toolWindow) && IsUnderViewerFrame(toolWindow)) {
            SetWindowPos(toolWindow, HWND_TOPMOST, position->x, position->y, position->cx, position->cy,
                         position->flags | SWP_NOSENDCHANGING);
            KeepShownToolInFront(toolWindow);
        }
        break;
    }
    case WM_ACTIVATEAPP:
        if (wParam == 0)
            break;
        // Every window of the program hears of the activation, in stacking
        // order: a lift takes no keyboard from the window the user
        // activated, and leaves the tool window shown last in front.
        if (IsWindowVisible(toolWindow) && IsUnderViewerFrame(toolWindow)) {
            SetWindowPos(toolWindow, HWND_TOPMOST, 0, 0, 0, 0, LiftFlags);
            KeepShownToolInFront(toolWindow);
        }
        if (FixChildWindowFocusProblem && m_handle != nullptr) {
            // The foreground window belongs to another thread when it is not
            // one of this process's (all of them live on the GUI thread).
            const HWND foreground = GetForegroundWindow();
            if (foreground == nullptr || GetWindowProcessId(foreground) != ::getpid()) {
                SetForegroundWindow(m_handle);
                BringWindowToTop(m_handle);
            }
        }
        break;
    case WM_SHOWWINDOW:
        if (wParam == 0) {
            if (toolWindow == m_lastShownTool)
                m_lastShownTool = nullptr;
            break;
        }
        m_lastShownTool = toolWindow;
        BelongToViewerFrame(toolWindow);
        if (IsUnderViewerFrame(toolWindow))
            SetWindowPos(toolWindow, HWND_TOPMOST, 0, 0, 0, 0, KeepFlags);
        break;
    default:
        break;
    }
}

void TNEWDATAFORM::KeepToolWindowOnTop(HWND toolWindow)
{
    if (toolWindow == nullptr || !IsWindowVisible(toolWindow) || !IsUnderViewerFrame(toolWindow))
        return;
    // Re-setting the flag on a window that already has it is not relied on
    // to reorder anything; clearing and setting it again brings the tool
    // window in front of top-most windows that were raised after it.
    SetWindowPos(toolWindow, HWND_NOTOPMOST, 0, 0, 0, 0, LiftFlags);
    SetWindowPos(toolWindow, HWND_TOPMOST, 0, 0, 0, 0, LiftFlags);
}

void TNEWDATAFORM::ZOrderTimerTimer()
{
    // The tool windows are lifted above the program's own frames, not above
    // a program the user activated beside it (the report editor).
    if (m_anotherProgramActive)
        return;
    HWND lifted = nullptr;
    for (HWND window : Calls.ZOrderToolWindows()) {
        if (lifted == nullptr && window != nullptr && window != m_lastShownTool && IsWindowVisible(window) &&
            IsUnderViewerFrame(window))
            lifted = window;
        KeepToolWindowOnTop(window);
    }
    if (lifted != nullptr)
        KeepShownToolInFront(lifted);
}

void TNEWDATAFORM::KeepShownToolInFront(HWND liftedWindow)
{
    // A window lifted over the viewers would cover the dialog the user has
    // just opened (a click on a viewer frame put the lifted one under it a
    // moment ago): the dialog comes to the front again.
    if (liftedWindow != m_lastShownTool && m_lastShownTool != nullptr && IsWindowVisible(m_lastShownTool))
        SetWindowPos(m_lastShownTool, HWND_TOPMOST, 0, 0, 0, 0, LiftFlags);
}

void TNEWDATAFORM::ShowStartScreenOnMonitor(int32_t monitor)
{
    if (StartScreen == nullptr || monitor < 1 || monitor > MaxMonitors)
        return;
    const MonitorRecord* record = MonitorTable[static_cast<size_t>(monitor - 1)].get();
    if (record == nullptr)
        return;
    StartScreen->Show();
    StartScreen->move(record->Left + record->Width / 2 - StartScreen->width() / 2,
                      record->Top + record->Height / 2 - StartScreen->height() / 2);
}
