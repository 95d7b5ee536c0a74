/*
 * Offers a key press to the handler when it first reaches a widget, and remembers event and widget
 * to recognise the same press arriving at the parent.
 */
#include "ShortCutFilter.h"

#include <QKeyEvent>
#include <QWidget>

ShortCutFilter::ShortCutFilter(const TShortCutEvent& handler, QObject* parent) : QObject(parent), m_handler(handler)
{
}

bool ShortCutFilter::eventFilter(QObject* watched, QEvent* event)
{
    // Widgets only: the window's own copy of a press comes before its widget's.
    if (event->type() != QEvent::KeyPress || watched == nullptr || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    // The event's address alone proves nothing, since a later press can reuse it; the parent test
    // is needed as well.
    const bool passedOn = event == m_lastEvent && m_lastWidget != nullptr && m_lastWidget->parentWidget() == widget;
    m_lastEvent = event;
    m_lastWidget = widget;
    if (passedOn || !m_handler)
        return false;
    bool handled = false;
    m_handler(*static_cast<QKeyEvent*>(event), handled);
    // Qt goes on to the parent widgets unless the press is also accepted.
    if (handled)
        event->accept();
    return handled;
}
