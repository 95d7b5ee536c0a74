#include "WindowPlacement.h"

#include "ControllerGlobals.h"
#include "LayoutMetrics.h"
#include "SettingsGlobals.h"

#include <QCursor>
#include <QWidget>

#include <algorithm>

MonitorFrameCall MonitorFrameWindow;

namespace {

// The row at a monitor's top whose touch slides the hidden band in.
constexpr int32_t BandEdgeRows = 1;

QRect recordArea(const MonitorRecord& r)
{
    return QRect(r.Left, r.Top, r.Width, r.Height);
}

QRect frameArea(int32_t monitor)
{
    if (monitor < 0 || static_cast<size_t>(monitor) >= MonitorSlots || monitor >= MonitorCount)
        return QRect();
    const QWidget* frame = MonitorFrameWindow ? MonitorFrameWindow(monitor) : nullptr;
    return frame != nullptr ? QRect(frame->x(), frame->y(), frame->width(), frame->height()) : QRect();
}

const MonitorRecord* monitorRecord(int32_t monitor)
{
    if (monitor < 0 || monitor >= MonitorCount || monitor >= MaxMonitors)
        return nullptr;
    return MonitorTable[static_cast<size_t>(monitor)].get();
}

// Centred on `area`, then kept whole in the part of it a window may cover.
void centreWithin(QWidget* form, const QRect& area)
{
    form->move(area.x() + area.width() / 2 - form->width() / 2, area.y() + area.height() / 2 - form->height() / 2);
    KeepWithin(form, MonitorWindowArea(area));
}

} // namespace

void ShowInFront(QWidget* form)
{
    if (form == nullptr)
        return;
    form->show();
    form->raise();
    // Asked of the window manager once the window is mapped (Qt defers the
    // request until then); without a manager the window takes the focus.
    form->activateWindow();
}

QRect MonitorWindowArea(const QRect& monitor)
{
    // The band is one row shorter than its height (the row below is the
    // viewers' top edge).
    const int32_t band = HideTopMenu ? BandEdgeRows : std::max(MenuBandHeight - 1, BandEdgeRows);
    return monitor.adjusted(0, std::min(band, monitor.height()), 0, 0);
}

void KeepWithin(QWidget* form, const QRect& area)
{
    if (form == nullptr || area.isEmpty())
        return;
    // The caption and border a window manager adds belong to what the user
    // must see; without one (or before the first show) they are nothing.
    const QSize border = form->frameGeometry().size() - form->size();
    const QSize room(std::max(area.width() - border.width(), 1), std::max(area.height() - border.height(), 1));
    if (form->width() > room.width() || form->height() > room.height())
        form->resize(form->size().boundedTo(room));
    // A window that cannot become smaller keeps its top left corner inside.
    const QSize outer = form->size() + border;
    const QPoint at = form->pos();
    const int32_t left = std::max(std::min(at.x(), area.x() + area.width() - outer.width()), area.x());
    const int32_t top = std::max(std::min(at.y(), area.y() + area.height() - outer.height()), area.y());
    if (QPoint(left, top) != at)
        form->move(left, top);
}

int32_t MonitorIndexAtCursor()
{
    const QPoint cursor = QCursor::pos();
    for (size_t i = 0; i < MonitorSlots && static_cast<int32_t>(i) < MonitorCount; ++i) {
        const QWidget* frame = MonitorFrameWindow ? MonitorFrameWindow(static_cast<int32_t>(i)) : nullptr;
        if (frame == nullptr)
            continue;
        const int32_t left = frame->x();
        const int32_t top = frame->y();
        if (left < cursor.x() && cursor.x() < left + frame->width() && top < cursor.y() &&
            cursor.y() < top + frame->height())
            return static_cast<int32_t>(i);
    }
    return 0;
}

void PlaceOnMonitor(QWidget* form, int32_t monitor)
{
    if (form == nullptr)
        return;
    if (const MonitorRecord* r = monitorRecord(monitor))
        centreWithin(form, recordArea(*r));
}

void CentreOnMonitor(QWidget* form, int32_t monitor)
{
    if (form == nullptr)
        return;
    PlaceOnMonitor(form, monitor);
    ShowInFront(form);
}

void PlaceOnMonitorFrame(QWidget* form, int32_t monitor)
{
    if (form == nullptr)
        return;
    const QRect frame = frameArea(monitor);
    if (!frame.isEmpty())
        centreWithin(form, frame);
}

void CentreOnMonitorFrame(QWidget* form, int32_t monitor)
{
    if (form == nullptr)
        return;
    PlaceOnMonitorFrame(form, monitor);
    ShowInFront(form);
}

void PlaceInToolRow(QWidget* form, const std::vector<const QWidget*>& leftOf)
{
    if (form == nullptr)
        return;
    if (const MonitorRecord* r = monitorRecord(MonitorIndexAtCursor())) {
        const int32_t d = static_cast<int32_t>(MenuBandHeight * 0.3);
        int32_t left = r->Left + d;
        for (const QWidget* neighbour : leftOf) {
            if (neighbour != nullptr)
                left += d + neighbour->width();
        }
        form->move(left, r->Top + d + MenuBandHeight);
        KeepWithin(form, MonitorWindowArea(recordArea(*r)));
    }
    ShowInFront(form);
}

void PlaceBelowMenuBand(QWidget* form, int32_t monitor)
{
    if (form == nullptr)
        return;
    if (const MonitorRecord* r = monitorRecord(monitor)) {
        form->move(r->Menu == 1 ? r->Left + SidePanelWidth : r->Left, r->Top + MenuBandHeight - 1);
        KeepWithin(form, MonitorWindowArea(recordArea(*r)));
    }
    form->show();
}
