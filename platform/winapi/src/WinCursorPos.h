#pragma once
// GetCursorPos: where the mouse pointer is, in global screen pixels. Inside
// the handling of a mouse event it is that event's global position (the
// pointer may have moved on since); otherwise the pointer's position. Tests
// place the pointer. GUI thread only.

#include "WinGdiTypes.h"

#include <QPoint>

#include <optional>

// Fills the point; false for a null point.
bool GetCursorPos(POINT* point);
// The same as a QPoint.
QPoint CursorPos();

// Places the pointer for GetCursorPos (tests); nullopt returns to the real
// pointer.
void PlaceCursorPos(std::optional<QPoint> position);

// Puts the mouse-event tracker on the application (once; nothing without an
// application). GetCursorPos installs it when it is not yet.
void InstallCursorTracker();
