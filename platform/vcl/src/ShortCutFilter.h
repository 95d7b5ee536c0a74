#pragma once
// The application's shortcut handler as one application-wide event filter:
// each key press, auto-repeats included, is offered to the handler once,
// before the focused widget sees it, and not again while Qt passes the same
// press on to the widget's parents. A press the handler marks handled goes
// no further.

#include <QObject>
#include <QPointer>

#include <functional>

class QKeyEvent;
class QWidget;

using TShortCutEvent = std::function<void(const QKeyEvent& key, bool& handled)>;

class ShortCutFilter : public QObject
{
public:
    // The handler is read at every press; it may be empty.
    explicit ShortCutFilter(const TShortCutEvent& handler, QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const TShortCutEvent& m_handler;
    // The press offered last and the widget it was offered at: the same press
    // at that widget's parent is Qt passing it on.
    const QEvent* m_lastEvent = nullptr;
    QPointer<QWidget> m_lastWidget;
};
