/*
 * Paints a bar in one colour, reports mouse moves over it through a callback and, once aligned,
 * follows its parent's width by filtering the parent's resize events.
 */
#include "MonitorWindowsEdgeBar.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPalette>

EdgeBar::EdgeBar(QWidget* parent, const QColor& colour) : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, colour);
    setPalette(colours);
    // Moves without a pressed button count too.
    setMouseTracking(true);
}

void EdgeBar::AlignToTop()
{
    if (m_alignTop)
        return;
    m_alignTop = true;
    if (parentWidget() != nullptr)
        parentWidget()->installEventFilter(this);
    followParent();
}

void EdgeBar::followParent()
{
    if (parentWidget() != nullptr)
        setGeometry(0, 0, parentWidget()->width(), height());
}

bool EdgeBar::eventFilter(QObject* watched, QEvent* event)
{
    if (m_alignTop && watched == parentWidget() && event->type() == QEvent::Resize)
        followParent();
    return QWidget::eventFilter(watched, event);
}

void EdgeBar::mouseMoveEvent(QMouseEvent* event)
{
    QWidget::mouseMoveEvent(event);
    if (OnMouseMove) {
        // The handler runs from a copy, so it may replace or clear OnMouseMove without destroying
        // the function object that is still running.
        const std::function<void()> handler = OnMouseMove;
        handler();
    }
}
