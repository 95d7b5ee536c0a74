/*
 * Lets a window follow the pointer inside a nested event loop, so the caller waits while the
 * application goes on handling events. RunWindowMoveLoop sets up the filter and the mouse grab,
 * and the filter moves the window and quits the loop at a button release.
 */
#include "WindowMoveLoop.h"

#include <QApplication>
#include <QEventLoop>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

namespace {

// Moves the window with the pointer and ends the loop at the release.
class MoveLoopFilter : public QObject
{
public:
    MoveLoopFilter(QWidget* window, QEventLoop& loop, QPoint start)
        : m_window(window), m_loop(loop), m_start(start), m_origin(window->pos())
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseMove: {
            const QPoint global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            // Reckoned from the start each time, so skipped moves add no error: origin (200, 100),
            // start (250, 110) and pointer (260, 130) give (210, 120).
            if (m_window)
                m_window->move(m_origin + (global - m_start));
            return true;
        }
        // The release of whichever button ends the loop.
        case QEvent::MouseButtonRelease:
            m_loop.quit();
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            return true;
        default:
            return false;
        }
    }

private:
    QPointer<QWidget> m_window;
    QEventLoop& m_loop;
    QPoint m_start;
    QPoint m_origin;
};

} // namespace

void RunWindowMoveLoop(QWidget* window, QPoint start)
{
    if (window == nullptr || !window->isVisible())
        return;
    QWidget* top = window->window();
    QEventLoop loop;
    // Declared after the loop, to which it holds a reference, so it is destroyed first.
    MoveLoopFilter filter(top, loop, start);
    // A filter on the application sees events before the widgets they are meant for; returning
    // true keeps them from arriving.
    qApp->installEventFilter(&filter);
    top->grabMouse();
    loop.exec();
    top->releaseMouse();
    qApp->removeEventFilter(&filter);
}
