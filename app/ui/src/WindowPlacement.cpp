/*
 * Moves forms to places worked out from a monitor's record or from its frame window. The functions
 * accept a null form and do nothing with it; when the monitor has no record or frame, the form
 * keeps its position. PlaceOnMonitorFrame only moves, while the other placing functions also show
 * the form.
 */
#include "WindowPlacement.h"

#include "ControllerGlobals.h"
#include "LayoutMetrics.h"
#include "SettingsGlobals.h"
#include "TMonitorFormular.h"

#include <QCursor>
#include <QWidget>

namespace {

const MonitorRecord* monitorRecord(int32_t monitor)
{
    // A valid index can still give null, when its table entry is empty.
    if (monitor < 0 || monitor >= MonitorCount || monitor >= MaxMonitors)
        return nullptr;
    return MonitorTable[static_cast<size_t>(monitor)].get();
}

void showInFront(QWidget* form)
{
    form->show();
    form->raise();
}

} // namespace

int32_t MonitorIndexAtCursor()
{
    const QPoint cursor = QCursor::pos();
    for (size_t i = 0; i < MonitorSlots && static_cast<int32_t>(i) < MonitorCount; ++i) {
        const TMonitorFormular* frame = MonitorFrames[i];
        if (frame == nullptr)
            continue;
        const int32_t left = frame->x();
        const int32_t top = frame->y();
        // The edges themselves are excluded. With frames of width 1920 at 0 and 1920, a cursor at
        // x 1920 is in neither, and the result falls back to 0.
        if (left < cursor.x() && cursor.x() < left + frame->width() && top < cursor.y() &&
            cursor.y() < top + frame->height())
            return static_cast<int32_t>(i);
    }
    return 0;
}

void CentreOnMonitor(QWidget* form, int32_t monitor)
{
    if (form == nullptr)
        return;
    // For a monitor at 1920, 1920 wide, a form 300 wide goes to 1920 + 960 - 150 = 2730.
    if (const MonitorRecord* r = monitorRecord(monitor))
        form->move(r->Left + r->Width / 2 - form->width() / 2, r->Top + r->Height / 2 - form->height() / 2);
    showInFront(form);
}

void PlaceOnMonitorFrame(QWidget* form, int32_t monitor)
{
    if (form == nullptr)
        return;
    if (monitor >= 0 && static_cast<size_t>(monitor) < MonitorSlots && monitor < MonitorCount) {
        if (const TMonitorFormular* frame = MonitorFrames[static_cast<size_t>(monitor)]) {
            form->move(frame->x() + frame->width() / 2 - form->width() / 2,
                       frame->y() + frame->height() / 2 - form->height() / 2);
        }
    }
}

void CentreOnMonitorFrame(QWidget* form, int32_t monitor)
{
    if (form == nullptr)
        return;
    PlaceOnMonitorFrame(form, monitor);
    showInFront(form);
}

void PlaceInToolRow(QWidget* form, const std::vector<const QWidget*>& leftOf)
{
    if (form == nullptr)
        return;
    if (const MonitorRecord* r = monitorRecord(MonitorIndexAtCursor())) {
        // A band height of 97 gives a gap of 29, so one neighbour 300 wide puts the form at 29 +
        // 29 + 300 = 358 from the monitor's left. A hidden neighbour counts too; only null is
        // skipped.
        const int32_t d = static_cast<int32_t>(MenuBandHeight * 0.3);
        int32_t left = r->Left + d;
        for (const QWidget* neighbour : leftOf) {
            if (neighbour != nullptr)
                left += d + neighbour->width();
        }
        form->move(left, r->Top + d + MenuBandHeight);
    }
    showInFront(form);
}

void PlaceBelowMenuBand(QWidget* form, int32_t monitor)
{
    if (form == nullptr)
        return;
    if (const MonitorRecord* r = monitorRecord(monitor))
        form->move(r->Menu == 1 ? r->Left + SidePanelWidth : r->Left, r->Top + MenuBandHeight - 1);
    form->show();
}
