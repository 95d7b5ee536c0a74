/*
 * Shows a form application-modal and waits in a nested event loop, which an event filter on the
 * form ends when the form hides or is destroyed.
 */
#include "ModalShow.h"

#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QWidget>

namespace {

// Ends the wait when the form hides (or goes).
class HideWatcher : public QObject
{
public:
    explicit HideWatcher(QEventLoop& loop) : m_loop(loop) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Hide || event->type() == QEvent::Destroy)
            m_loop.quit();
        return QObject::eventFilter(watched, event);
    }

private:
    QEventLoop& m_loop;
};

} // namespace

void ShowModalUntilHidden(QWidget* form)
{
    if (form == nullptr)
        return;
    form->setWindowModality(Qt::ApplicationModal);
    form->show();
    // A form already hidden again when show() returns would send no further Hide event, and the
    // loop would never end.
    if (!form->isVisible())
        return;
    QEventLoop loop;
    HideWatcher watcher(loop);
    // The form may be deleted while the loop runs; the pointer is then null and the filter removal
    // is skipped.
    QPointer<QWidget> guard(form);
    form->installEventFilter(&watcher);
    loop.exec();
    if (guard)
        form->removeEventFilter(&watcher);
}
