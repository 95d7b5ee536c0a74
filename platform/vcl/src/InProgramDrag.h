#pragma once
// The class library's drag inside the program: a control starts it (its
// OnStartDrag has run), then, while the left button is held, the control
// under the pointer is asked whether it takes the source (OnDragOver) and, at
// the release, an accepting control gets OnDragDrop. Both get the sender,
// the source and the pointer in the target's client coordinates. A release
// over no accepting control drops nothing. One drag at a time (one mouse).

#include <QPoint>
#include <QPointer>

#include <cstdint>
#include <functional>

class QObject;
class QWidget;

// A control that can be the target of an in-program drag.
class IDragTarget
{
public:
    virtual ~IDragTarget() = default;
    // The widget whose coordinates are the control's client coordinates.
    virtual QWidget* DragClient() = 0;
    // Whether the control takes the source at (x, y).
    virtual bool DragOver(QObject* source, int32_t x, int32_t y) = 0;
    virtual void DragDrop(QObject* source, int32_t x, int32_t y) = 0;
};

namespace InProgramDrag {

// Starts a drag of the source; a drag still running is cancelled first.
void Begin(QObject* source);
bool Active();
// The source of the running drag, null when none.
QObject* Source();
// The pointer is at the global point: asks the target under it; true when
// it accepts.
bool Move(const QPoint& global);
// The button was released at the global point: the target under it gets
// the drop when it accepts; the drag ends in every case.
void Drop(const QPoint& global);
// Ends the drag without a drop.
void Cancel();
// The target under a global point (the widget there or its nearest parent
// that is a target), null when none.
IDragTarget* TargetAt(const QPoint& global);

// The widget at a global point; QApplication::widgetAt unless replaced
// (tests place the pointer without a window system).
extern std::function<QWidget*(const QPoint& global)> WidgetAt;

} // namespace InProgramDrag
