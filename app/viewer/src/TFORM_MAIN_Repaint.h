#pragma once
// Process-wide state of the viewer windows' scrolling and repainting, and the
// part of the mouse tools' drawing state that the scroll bar reads. GUI thread
// only (the cine threads never touch it).

// The loading-busy flag the repaint and prefetching respect is ItemOpening.
#include "MouseToolTable.h"
#include "StartupGlobals.h"

#include <cstdint>

class BQVAnnotation;

// 1 after a scroll step towards higher positions, 2 after one towards lower
// positions (read by prefetching and synchronised scrolling); 0 before the
// first step.
extern int32_t ScrollDirection;
// Extra rows the wheel adds to the next scroll step; the scroll bar consumes
// them.
extern int32_t PendingScrollOffset;
// A scroll repaint is running: a nested one (through messages processed while
// painting) does not start.
extern bool ScrollRepaintRunning;

// Drawing state of the mouse tools: the point where the annotation being
// drawn was last pressed or moved ((-1, -1): the drawing state is closed) and
// the annotation drawn or moved (null: none; owned by its annotation list).
struct DrawPoint {
    int32_t X = -1;
    int32_t Y = -1;
};
extern DrawPoint LastDrawPoint;
extern BQVAnnotation* CurrentAnnotation;
// The one current mouse tool of every viewer window.
extern MouseTool CurrentMouseTool;
// What the mouse-move handlers are doing now: MouseMove3dCursor while the 3D
// cursor is dragged, MouseMoveScroll while the stack is scrolled with the
// mouse, 0 otherwise (the numbers of the two drag tools). The painter leaves
// prefetching out during those drags when the settings ask for it.
constexpr int32_t MouseMove3dCursor = ToolNumber(MouseTool::Cursor3D);
constexpr int32_t MouseMoveScroll = ToolNumber(MouseTool::Scroll);
extern int32_t CurrentMouseMoveAction;
// Whether the running drag asks the painter to leave prefetching out
// (SuspendPrefetchOn3dCursor, SuspendPrefetchOnScroll).
bool PrefetchSuspendedByDrag();
