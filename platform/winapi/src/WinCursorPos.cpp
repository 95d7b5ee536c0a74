/*
 * Answers where the pointer is from three sources in order: the mouse event being handled, a
 * placed position, then QCursor. An event filter on the application records the position of each
 * mouse event and queues the call that forgets it again. The state is shared by the whole file and
 * has no lock, so it belongs to the GUI thread.
 */
#include "WinCursorPos.h"

#include <QCoreApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPointer>

namespace {

std::optional<QPoint> PlacedPosition;
// The position of the mouse event being handled; cleared once the event loop
// turns to its queued work after that event.
std::optional<QPoint> InputPosition;

class CursorTracker : public QObject
{
protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            InputPosition = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            // One queued reset serves all mouse events that arrive before it runs, so a burst of
            // moves does not queue a call for each.
            if (!m_clearQueued) {
                m_clearQueued = true;
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        m_clearQueued = false;
                        InputPosition.reset();
                    },
                    Qt::QueuedConnection);
            }
            break;
        default:
            break;
        }
        // False lets the event go on to its receiver; the filter only watches.
        return false;
    }

private:
    bool m_clearQueued = false;
};

// Becomes null when the application deletes its child, so a later application object gets a
// tracker of its own.
QPointer<CursorTracker> InstalledTracker;

} // namespace

void InstallCursorTracker()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr || InstalledTracker)
        return;
    InstalledTracker = new CursorTracker;
    InstalledTracker->setParent(application);
    application->installEventFilter(InstalledTracker);
}

QPoint CursorPos()
{
    InstallCursorTracker();
    if (InputPosition)
        return *InputPosition;
    if (PlacedPosition)
        return *PlacedPosition;
    return QCursor::pos();
}

bool GetCursorPos(POINT* point)
{
    if (point == nullptr)
        return false;
    const QPoint position = CursorPos();
    point->x = position.x();
    point->y = position.y();
    return true;
}

void PlaceCursorPos(std::optional<QPoint> position)
{
    PlacedPosition = position;
}
