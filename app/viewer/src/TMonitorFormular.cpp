#include "TMonitorFormular.h"

#include "TApplication.h"
#include "WinWidgetWindow.h"

#include <QResizeEvent>
#include <QWindow>

// A frame is always a top-level window of its own: the owner would only
// decide when it is freed, and frames live until the process ends.
TMonitorFormular::TMonitorFormular(QWidget* /*owner*/) : TForm(nullptr)
{
    SetCaption("MonitorFormular");
    resize(535, 348);
    StartSystemMove = [this] {
        QWindow* window = windowHandle();
        return window != nullptr && window->startSystemMove();
    };
    m_handle = RegisterWidgetWindow(this, "TMonitorFormular",
                                    [this](UINT message, WPARAM wParam, LPARAM lParam) {
                                        return WndProc(message, wParam, lParam);
                                    });
}

// The window table lets go of the window when the form is destroyed.
TMonitorFormular::~TMonitorFormular() = default;

LRESULT TMonitorFormular::WndProc(UINT message, WPARAM wParam, LPARAM)
{
    if (message != WM_SYSCOMMAND)
        return 0;
    if (wParam == SC_MINIMIZE)
        return 1;
    if (wParam == (SC_MOVE | HTCAPTION)) {
        if (StartSystemMove)
            StartSystemMove();
        return 0;
    }
    return 0;
}

void TMonitorFormular::changeEvent(QEvent* event)
{
    TForm::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !isMinimized())
        return;
    // While the application is minimised by its window button the frames go
    // with it (the window manager may report that state again later).
    if (Application != nullptr && (Application->Minimizing() || Application->Minimized()))
        return;
    setWindowState(windowState() & ~Qt::WindowMinimized);
}

void TMonitorFormular::resizeEvent(QResizeEvent* event)
{
    TForm::resizeEvent(event);
    if (OnResize) {
        const std::function<void()> handler = OnResize;
        handler();
    }
}
