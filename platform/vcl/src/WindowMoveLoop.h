#pragma once
// The modal window-move loop of the system menu's move command (WM_SYSCOMMAND
// 0xF012, "move by the caption"): the window follows the pointer until the
// mouse button is released, then the call returns. The mouse is grabbed for
// the window while the loop runs; every mouse event of the application is
// taken by the loop meanwhile.

class QWidget;

#include <QPoint>

// Runs the loop for the top-level window of `window`; `start` is the
// pointer's global position when the move began. Returns at the release of
// the button (at once for a null or hidden window).
void RunWindowMoveLoop(QWidget* window, QPoint start);
