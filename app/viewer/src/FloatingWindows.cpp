/*
 * Provides the window handling that the viewer's popups and drag pictures share. Registering a
 * widget also installs an event filter on it; at each Show event the filter looks for the monitor
 * frame under the window's middle and makes it the window's transient parent. Drag positions
 * travel packed in one message parameter to the controller window. The functions read the shared
 * globals DataFormHandle and MonitorFrames, both of which may hold null.
 */
#include "FloatingWindows.h"

#include "ControllerGlobals.h"
#include "TFORM_MAIN.h"
#include "TMonitorFormular.h"
#include "WinWidgetWindow.h"
#include "WinWindows.h"

#include <QEvent>
#include <QWindow>

LPARAM PackDragPosition(int32_t x, int32_t y)
{
    // Going through uint16_t keeps a negative x from spreading its sign bits into the upper half:
    // x = -1, y = 2 gives 0x0002FFFF.
    const auto low = static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(x)));
    const auto high = static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(y)));
    return static_cast<LPARAM>(low | (high << 16));
}

bool PostDragMessage(UINT message, int32_t x, int32_t y)
{
    if (DataFormHandle == nullptr)
        return false;
    return PostMessageA(DataFormHandle, message, 0, PackDragPosition(x, y));
}

void UpdateMonitorFrames()
{
    for (TMonitorFormular* frame : MonitorFrames) {
        if (frame != nullptr && frame->isVisible())
            frame->repaint();
    }
}

void ClearViewerDropMarks(const ViewerTable& viewers)
{
    for (const auto& monitor : viewers) {
        for (TFORM_MAIN* viewer : monitor) {
            if (viewer == nullptr)
                break;
            if (viewer->DropTargetMark) {
                // The mark is cleared before drawing so that the frames are painted unmarked.
                viewer->DropTargetMark = false;
                viewer->DrawTileFrames();
            }
        }
    }
}

QRegion RoundedTopRegion(int32_t width, int32_t height)
{
    QRegion region(0, 0, width, height);
    region -= QRegion(0, 0, 20, 20);
    region -= QRegion(width - 20, 0, 20, 20);
    region += QRegion(0, 0, 40, 40, QRegion::Ellipse);
    region += QRegion(width - 40, 0, 41, 40, QRegion::Ellipse);
    // Trims the extra column of the right circle, and the lower parts of both circles when the
    // height is below 40.
    return region & QRegion(0, 0, width, height);
}

namespace {

// The viewer frame of the monitor a window lies on (its middle), else the
// first frame; null without frames.
QWidget* ViewerFrameUnder(const QWidget& window)
{
    QWidget* first = nullptr;
    for (TMonitorFormular* frame : MonitorFrames) {
        if (frame == nullptr)
            continue;
        if (frame->geometry().contains(window.geometry().center()))
            return frame;
        if (first == nullptr)
            first = frame;
    }
    return first;
}

} // namespace

void BelongToViewerFrame(QWidget& window)
{
    QWidget* frame = ViewerFrameUnder(window);
    // A window handle is null until the native window exists, and a frame must not become its own
    // parent.
    if (frame == nullptr || frame == &window || window.windowHandle() == nullptr || frame->windowHandle() == nullptr)
        return;
    if (window.windowHandle()->transientParent() != frame->windowHandle())
        window.windowHandle()->setTransientParent(frame->windowHandle());
}

namespace {

// Makes the floating window belong to the viewer frame under it each time
// it is shown.
class BelongWhenShown : public QObject
{
public:
    explicit BelongWhenShown(QWidget* window) : QObject(window), m_window(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && event->type() == QEvent::Show)
            BelongToViewerFrame(*m_window);
        // False lets the Show event continue to the widget.
        return false;
    }

private:
    QWidget* m_window;
};

} // namespace

HWND RegisterFloatingWindow(QWidget* widget, const char* className)
{
    WindowOptions options;
    options.binding = WidgetWindowBinding(widget);
    HWND handle = RegisterWindow(widget, className, [](UINT, WPARAM, LPARAM) -> LRESULT { return 0; }, options);
    // The filter is a child of the widget and is deleted with it.
    if (handle != nullptr)
        widget->installEventFilter(new BelongWhenShown(widget));
    return handle;
}

void MakeFloatingWindowTopmost(HWND window)
{
    if (window != nullptr)
        SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSENDCHANGING | SWP_NOMOVE | SWP_NOSIZE);
}
