// The window of a tool form: its registration behind the keep-on-top hook
// and the form's Qt events turned into the tool-window messages.

#include "ToolFormWindow.h"

#include "WinWidgetWindow.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <memory>

std::function<void(HWND toolWindow, UINT message, WPARAM wParam, LPARAM lParam)> KeepToolFormOnTopCall;

namespace {

bool IsToolWindowMessage(UINT message)
{
    return message == WM_WINDOWPOSCHANGING || message == WM_WINDOWPOSCHANGED || message == WM_SHOWWINDOW ||
           message == WM_ACTIVATEAPP;
}

// Turns the form's Qt events into the tool-window messages of its procedure.
class ToolFormEvents : public QObject
{
public:
    ToolFormEvents(QWidget* form, WindowProc proc) : QObject(form), m_form(form), m_proc(std::move(proc)) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_form)
            return false;
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize: {
            WINDOWPOS position;
            position.hwnd = FindWindowOfReceiver(m_form);
            position.x = m_form->x();
            position.y = m_form->y();
            position.cx = m_form->width();
            position.cy = m_form->height();
            m_proc(WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&position));
            break;
        }
        case QEvent::Show:
            m_proc(WM_SHOWWINDOW, 1, 0);
            break;
        case QEvent::Hide:
            m_proc(WM_SHOWWINDOW, 0, 0);
            break;
        case QEvent::WindowActivate:
            m_proc(WM_ACTIVATEAPP, 1, 0);
            break;
        default:
            break;
        }
        return false;
    }

private:
    QWidget* m_form;
    WindowProc m_proc;
};

} // namespace

HWND RegisterToolFormWindow(QWidget* form, const TQVString& className, WindowProc handler)
{
    if (form == nullptr)
        return nullptr;
    // The handle is known only after the registration; the procedure reads it then.
    auto handle = std::make_shared<HWND>(nullptr);
    WindowProc proc = [handle, handler](UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (IsToolWindowMessage(message) && KeepToolFormOnTopCall && *handle != nullptr)
            KeepToolFormOnTopCall(*handle, message, wParam, lParam);
        return handler ? handler(message, wParam, lParam) : 0;
    };
    // Top-most is the top of the program's own windows, never above every
    // program of the desktop: the form belongs to the viewer frame under it
    // (the keep-on-top hook sees to that) and is raised, but carries no
    // stay-on-top hint, which a window manager keeps above the report editor
    // or mail the user activates beside the program.
    WindowOptions options;
    options.binding = WidgetWindowBinding(form);
    QPointer<QWidget> guarded(form);
    options.binding.setStaysOnTop = [guarded](bool on) {
        if (on && guarded && guarded->isVisible())
            guarded->raise();
    };
    // The hint the skin gave before the form had a window handle goes too:
    // the keep-on-top hook lifts the form above the viewer frame it is shown
    // over.
    form->setWindowFlag(Qt::WindowStaysOnTopHint, false);
    *handle = RegisterWindow(form, className, proc, std::move(options));
    if (*handle != nullptr)
        form->installEventFilter(new ToolFormEvents(form, proc));
    return *handle;
}

void ForgetToolFormWindow(QWidget* form)
{
    if (form == nullptr)
        return;
    const QObjectList children = form->children();
    for (QObject* child : children) {
        if (auto* events = dynamic_cast<ToolFormEvents*>(child)) {
            form->removeEventFilter(events);
            delete events;
        }
    }
}
