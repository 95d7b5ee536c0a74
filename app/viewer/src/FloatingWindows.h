#pragma once
// What the floating windows of the viewer share: the magnifier, the drag
// pictures and the small popups. GUI thread only.

#include "ControllerGlobals.h"
#include "WinMessages.h"

#include <QRegion>

#include <cstdint>

class QWidget;

// Packs the position into a drag message's lParam as two signed 16-bit
// halves, x below y, the way the hub unpacks it.
LPARAM PackDragPosition(int32_t x, int32_t y);
// Posts the drag message (WM_USER + code) with the position to the controller
// window; false when there is none.
bool PostDragMessage(UINT message, int32_t x, int32_t y);
// Every monitor frame window paints its pending regions now, so that what a
// floating window uncovered is drawn before the next move.
void UpdateMonitorFrames();
// After a drop nothing may stay highlighted: every viewer still marked as a
// drop target is unmarked and its frames repainted. A monitor's viewers end
// at its first empty slot.
void ClearViewerDropMarks(const ViewerTable& viewers);
// The popups have round upper corners (radius 20) and square lower ones; the
// region is the rectangle with those corners cut off and a circle put back
// into each; the right circle's box runs to width + 1.
QRegion RoundedTopRegion(int32_t width, int32_t height);
// A window manager counts a window that fills its monitor without a border
// (a viewer frame) as full-screen and keeps it above every window that is
// only "on top"; the windows it keeps above a window are the ones that
// belong to it. So a window of the program shown over the viewers belongs
// to the viewer frame under it, set as it is being shown (the Show event
// comes before the window system shows it).
void BelongToViewerFrame(QWidget& window);
// Registers the widget's window under the class name (no procedure of its
// own) with its stacking bound to the widget; the handle, or null. The
// window belongs to the viewer frame under it whenever it is shown: left to
// the whole program instead, a window manager raising it (the drag
// picture follows the pointer on top) restacks every window of the program
// in an order of its own, which can put the navigation window over the
// print window the user is dragging onto.
HWND RegisterFloatingWindow(QWidget* widget, const char* className);
// Makes the window topmost without moving or sizing it.
void MakeFloatingWindowTopmost(HWND window);
