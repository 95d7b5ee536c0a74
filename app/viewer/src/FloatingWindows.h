#pragma once
// What the floating windows of the viewer share: the magnifier, the drag
// pictures and the small popups. GUI thread only.

#include "ControllerGlobals.h"
#include "WinMessages.h"

#include <QRegion>

#include <cstdint>

class QWidget;

// lParam of a drag message: x in the low 16 bits, y in the high 16 bits, as
// signed 16-bit values (the hub reads them back so).
LPARAM PackDragPosition(int32_t x, int32_t y);
// Posts the drag message (WM_USER + code) with the position to the controller
// window; false when there is none.
bool PostDragMessage(UINT message, int32_t x, int32_t y);
// Every monitor frame window paints its pending regions now, so that what a
// floating window uncovered is drawn before the next move.
void UpdateMonitorFrames();
// For every monitor of the table, slot by slot up to the first empty slot: a
// viewer whose drop-target mark is set loses it and its tile frames are
// redrawn.
void ClearViewerDropMarks(const ViewerTable& viewers);
// The rounded top of the popups: the rectangle without the 20 x 20 squares
// at both top corners, united with the circles inscribed in (0, 0)-(40, 40)
// and (width - 40, 0)-(width + 1, 40).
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
