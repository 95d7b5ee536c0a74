#pragma once
// The window table: handles for the program's windows, their message
// handlers, the messages between them (from any thread, and from other
// instances of the program), the window walks and the stacking order.
//
// A form registers its top-level window with a class name and its message
// handler and gets a handle. Handles are ids of this table, never reused.
// Every handler runs on the GUI thread (the thread of the Qt application
// object, WinGuiThread.h):
// - SendMessageA from the GUI thread to one of its windows runs the handler
//   at once; from another thread it queues the call to the GUI thread and
//   waits for its result; to a window of another instance it travels over
//   that window's socket and waits for the answer. A GUI thread that waits
//   keeps serving what is sent to it meanwhile.
// - PostMessageA queues the message; the event loop runs the handlers in the
//   order the messages were posted.
// - WM_COPYDATA copies cbData bytes of lpData to the receiver, which gets a
//   record of its own pointing at them (valid while its handler runs).
//
// Window walks (GetTopWindow, GetWindow, EnumWindows, FindWindowA) see this
// process's windows and the windows other instances made reachable
// (WindowOptions::reachableFromOtherInstances), in one stacking order:
// first this process's top-most windows, then each instance's windows as a
// block, the instance activated last first; within this process's block the
// stacking order of ZOrderModel, within another instance's block by class
// name.
//
// The table also turns application and window events into the messages the
// handlers expect: WM_ACTIVATEAPP (wParam 1 / 0) to every window when the
// application becomes active or inactive, and WM_SIZE with SIZE_MINIMIZED to
// a window when it is minimised.

#include "TQVString.h"
#include "WinMessages.h"

#include <functional>
#include <sys/types.h>

class QObject;

// How the table reaches the Qt window behind a handle when the stacking
// calls change it. Each member is optional and runs on the GUI thread, after
// the call that caused it has returned. For a QWindow receiver the table
// fills the empty members itself; for a QWidget use WidgetWindowBinding
// (WinWidgetWindow.h).
struct WindowBinding {
    std::function<void(bool staysOnTop)> setStaysOnTop;
    std::function<void()> raise;
    std::function<void()> activate;
    std::function<void(int32_t x, int32_t y)> move;
    std::function<void(int32_t width, int32_t height)> resize;
};

struct WindowOptions {
    // Other instances find the window in their walks and send to it over a
    // socket in the runtime folder named after the class and process id.
    bool reachableFromOtherInstances = false;
    WindowBinding binding;
};

// Registers `receiver` (a QWidget, a QWindow, or any QObject standing for a
// hidden window) as a top-level window of class `className` whose messages
// go to `handler`. Call on the GUI thread (the first registration makes the
// calling thread the GUI thread). The window enters the stacking order at
// the top of the normal band. It is unregistered by DestroyWindow or when
// the receiver is destroyed. Null, with the last error set and a log line,
// when the arguments are unusable (no receiver or handler, a class name that
// is empty, longer than 255 bytes or holds "/" or a control character) or
// the window cannot be made reachable from other instances.
HWND RegisterWindow(QObject* receiver, const TQVString& className, WindowProc handler, WindowOptions options = {});

// Unregisters one of this process's windows: no message reaches its handler
// afterwards (calls already queued answer 0) and its socket is removed. A
// window may destroy itself from its own handler. False (EBADF) for a handle
// that is not a window of this process.
bool DestroyWindow(HWND window);

// Whether the handle names a window of this process or a window of another
// instance that still runs.
bool IsWindow(HWND window);

// The window registered for a receiver of this process; null when it has none.
HWND FindWindowOfReceiver(const QObject* receiver);

// GetClassNameA: copies the class name (at most maxCount - 1 bytes and a
// NUL) and returns the number of bytes copied; 0 (EBADF) for no window.
int GetClassNameA(HWND window, char* buffer, int maxCount);
TQVString GetWindowClassName(HWND window);

// The process the window belongs to; 0 (EBADF) for no window.
pid_t GetWindowProcessId(HWND window);

// Whether the window is shown. Windows of other instances answer false: they
// are the hidden controller windows.
bool IsWindowVisible(HWND window);

// Whether the window is minimised. A window reachable from other instances
// (the hidden controller window) answers for its whole instance, as the
// application window would: minimised when the instance shows windows and
// all of them are minimised. The answer is the same in every instance.
bool IsIconic(HWND window);

// Sends a message and returns the handler's result. 0, with the last error
// set, when the window does not exist (EBADF), has gone before its handler
// ran, cannot be reached (ECONNREFUSED) or ended while handling it
// (ECONNRESET). WM_COPYDATA needs lParam to point to a COPYDATASTRUCT (EINVAL
// otherwise, and for more than 16 MiB: E2BIG). To a window of another
// instance, messages other than WM_COPYDATA carry wParam and lParam as plain
// numbers. An exception from a handler called at once passes to the caller;
// one from a queued call is logged at ERROR and gives 0.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Inside a handler of a message another instance sent: answers the sender
// with `result` now, and the handler goes on while the sender has its
// answer (what the handler returns later is dropped). True when it answered;
// false anywhere else: messages sent from this process are answered when
// their handler returns.
bool ReplyMessage(LRESULT result);

// Sends a message to every window of this process, one after the other in
// the order they were registered, as the system's broadcasts reach every
// top-level window. A handler that throws is logged and the next one
// follows.
void BroadcastToOwnWindows(UINT message, WPARAM wParam, LPARAM lParam);

// Queues a message; false (with the last error) when the window does not
// exist or cannot be reached, or for WM_COPYDATA (EINVAL: it must be sent).
// A message to a window destroyed before its turn is dropped.
bool PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Window walks. GetTopWindow takes a null parent (the desktop) and returns
// the window on top; GetWindow moves through the order from a window
// (GW_HWNDNEXT downwards, GW_HWNDPREV upwards, GW_HWNDFIRST, GW_HWNDLAST).
// Each call reads the current order, so windows that come and go between
// calls are seen as they are. Null at the end, and (EBADF) for a window that
// is not in the order.
HWND GetTopWindow(HWND parent = nullptr);
HWND GetWindow(HWND window, UINT command);
// Calls `visit` for every window from the top down until it answers false.
void EnumWindows(const std::function<bool(HWND window)>& visit);
// The first window in the order whose class name equals `className`
// (ASCII case ignored, as window classes compare); null when there is none.
HWND FindWindowA(const char* className);

// Stacking (this process's windows only; EPERM for another instance's).
// SetWindowPos places the window (ZOrderModel::place) unless SWP_NOZORDER,
// moves it unless SWP_NOMOVE, resizes it unless SWP_NOSIZE and activates it
// unless SWP_NOACTIVATE or hidden; a change of the top-most state maps to
// the binding's setStaysOnTop (unless given, Qt's stay-on-top hint), a move
// to the top to Qt's raise. Other flags are accepted and have no effect.
bool SetWindowPos(HWND window, HWND insertAfter, int32_t x, int32_t y, int32_t cx, int32_t cy, UINT flags);
// Top of its band, raised, and activated when shown; the instance counts as
// activated now (its block comes first in every instance's walks).
bool BringWindowToTop(HWND window);
bool SetForegroundWindow(HWND window);
// The window of this process that is active while the application is
// active; null otherwise.
HWND GetForegroundWindow();

// A message number for a name, from 0xC000 up, the same for the same name
// within this process. 0 for an empty name.
UINT RegisterWindowMessageA(const char* name);
