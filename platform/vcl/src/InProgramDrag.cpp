#include "InProgramDrag.h"

#include <QApplication>
#include <QWidget>

namespace InProgramDrag {

std::function<QWidget*(const QPoint& global)> WidgetAt = [](const QPoint& global) {
    return QApplication::widgetAt(global);
};

namespace {

// The running drag's source; a guarded pointer, so a source deleted during
// the drag ends it.
QPointer<QObject>& RunningSource()
{
    static QPointer<QObject> source;
    return source;
}

bool& Running()
{
    static bool running = false;
    return running;
}

} // namespace

void Begin(QObject* source)
{
    Cancel();
    RunningSource() = source;
    Running() = source != nullptr;
}

bool Active()
{
    return Running() && !RunningSource().isNull();
}

QObject* Source()
{
    return Active() ? RunningSource().data() : nullptr;
}

IDragTarget* TargetAt(const QPoint& global)
{
    for (QWidget* widget = WidgetAt ? WidgetAt(global) : nullptr; widget != nullptr;
         widget = widget->parentWidget()) {
        if (auto* target = dynamic_cast<IDragTarget*>(widget))
            return target;
    }
    return nullptr;
}

namespace {

// The target under the point and the point in its client coordinates.
IDragTarget* Locate(const QPoint& global, QPoint& client)
{
    IDragTarget* target = TargetAt(global);
    QWidget* clientWidget = target != nullptr ? target->DragClient() : nullptr;
    if (clientWidget == nullptr)
        return nullptr;
    client = clientWidget->mapFromGlobal(global);
    return target;
}

} // namespace

bool Move(const QPoint& global)
{
    if (!Active())
        return false;
    QPoint client;
    IDragTarget* target = Locate(global, client);
    return target != nullptr && target->DragOver(RunningSource().data(), client.x(), client.y());
}

void Drop(const QPoint& global)
{
    if (!Active()) {
        Cancel();
        return;
    }
    QObject* source = RunningSource().data();
    QPoint client;
    IDragTarget* target = Locate(global, client);
    // The drag is over before the drop runs: a drop handler may start the
    // next one or show a menu.
    Cancel();
    if (target != nullptr && target->DragOver(source, client.x(), client.y()))
        target->DragDrop(source, client.x(), client.y());
}

void Cancel()
{
    RunningSource() = nullptr;
    Running() = false;
}

} // namespace InProgramDrag
