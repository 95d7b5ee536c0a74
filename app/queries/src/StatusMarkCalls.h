#pragma once
// What the study status marks do besides talking to the server: the thread's
// waits after a change, the screen cursor meanwhile, and the window move
// loop of the "reported" notice. An empty member does the real thing; tests
// replace single members to record them.

#include "WinMessages.h"

#include <QPoint>

#include <cstdint>
#include <functional>

class QWidget;

struct StatusMarkCalls
{
    // The GUI thread sleeps (the server gets time to store a change).
    std::function<void(int32_t milliseconds)> Wait;
    // The screen cursor: the start-up (busy) cursor, or the default again.
    std::function<void(bool busy)> SetBusyCursor;
    // The user drags a borderless window from the pointer's position.
    std::function<void(QWidget* window, QPoint start)> RunMoveLoop;
    // The drop shadow and opacity of the notice around its drag.
    std::function<void(HWND window, int32_t alpha)> SetDropShadowAndAlpha;
};

// Each runs the controller form's member (StudyQueryCalls.StatusMarks) when it
// is set, else the real thing: a sleep, the cursor of a study load, the
// window move loop, and no change of the window's look (the window manager
// draws the shadow, the alpha is never applied).
namespace statusmarks {

void Wait(int32_t milliseconds);
void SetBusyCursor(bool busy);
void RunMoveLoop(QWidget* window, QPoint start);
void SetDropShadowAndAlpha(HWND window, int32_t alpha);

} // namespace statusmarks
