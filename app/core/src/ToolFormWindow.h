#pragma once
// The window of a tool form: registered in the window table with the form's
// own window procedure behind the keep-on-top hook. WM_WINDOWPOSCHANGING,
// WM_WINDOWPOSCHANGED, WM_SHOWWINDOW and WM_ACTIVATEAPP go to
// KeepToolFormOnTopCall first (the controller form's, when it exists),
// then to the form's procedure; everything else goes straight to it. The
// form's move and resize, show and activation events are turned into those
// four messages (Qt sends no window messages of its own). GUI thread only.

#include "TQVString.h"
#include "WinWindows.h"

#include <functional>

class QWidget;

// The controller form's keep-on-top hook, which the tool-window messages of
// every registered form reach first; empty: the form's procedure alone.
extern std::function<void(HWND toolWindow, UINT message, WPARAM wParam, LPARAM lParam)> KeepToolFormOnTopCall;

// Registers the form's window of that class with `handler` as its procedure
// (null handler: the hook alone, answering 0); the handle, or null when the
// window table refuses (see RegisterWindow).
HWND RegisterToolFormWindow(QWidget* form, const TQVString& className, WindowProc handler);

// Stops turning the form's events into messages. A form whose procedure
// reaches its own members calls this first in its destructor: Qt hides and
// closes the window only in QWidget's destructor, when the form's own part is
// gone.
void ForgetToolFormWindow(QWidget* form);
