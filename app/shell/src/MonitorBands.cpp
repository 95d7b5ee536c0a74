// The menu band and the side panel of each monitor: the band slides in
// from a monitor's top edge bar, a monitor's left edge bar brings its side
// panel to the front, and both go away again as the settings ask.

#include "MonitorBands.h"

#include "ControllerGlobals.h"
#include "MonitorWindowsEdgeBar.h"
#include "QVLog.h"
#include "SettingsGlobals.h"
#include "TMonitorFormular.h"
#include "TNEWPANELFORM.h"
#include "TNEWTOPFORM_R.h"
#include "TPanel.h"
#include "TVistaOptik.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace {

int32_t monitorOf(QObject* sender)
{
    if (auto* band = dynamic_cast<TNEWTOPFORM_R*>(sender))
        return band->MonitorIndex;
    if (auto* bar = dynamic_cast<EdgeBar*>(sender))
        return static_cast<int32_t>(bar->Tag);
    if (auto* panel = dynamic_cast<TPanel*>(sender))
        return static_cast<int32_t>(panel->Tag);
    return -1;
}

bool validMonitor(int32_t monitor)
{
    return monitor >= 0 && static_cast<size_t>(monitor) < MonitorSlots;
}

// The rows at the top of a monitor's frame in which a resting pointer
// brings the band: enough to find without aiming at one pixel row, few
// enough to leave the top of the images to the reading tools.
constexpr int32_t TopEdgeRows = 6;

// The monitor whose top strip holds the point: the frame's top rows where
// the frame itself is under the pointer, and the screen's rows above the
// frame (a desktop panel) across the frame's width; -1 for none.
int32_t monitorWithTopStripAt(QPoint at)
{
    const QWidget* under = QApplication::widgetAt(at);
    for (size_t i = 0; i < MonitorSlots; ++i) {
        TMonitorFormular* frame = MonitorFrames[i];
        if (frame == nullptr || !frame->isVisible())
            continue;
        const QRect place = frame->geometry();
        if (at.x() < place.left() || at.x() > place.right())
            continue;
        if (at.y() >= place.top() && at.y() < place.top() + TopEdgeRows && under != nullptr &&
            under->window() == frame)
            return static_cast<int32_t>(i);
        // Above a frame that the window manager placed below the screen's
        // top: a movable frame's own caption lies there instead.
        const QScreen* screen = frame->screen();
        if (!MoveableMonitors && screen != nullptr && at.y() < place.top() &&
            at.y() >= screen->geometry().top() && under == nullptr)
            return static_cast<int32_t>(i);
    }
    return -1;
}

EdgeBar* topEdgeBarOf(TMonitorFormular* frame)
{
    for (EdgeBar* bar : frame->findChildren<EdgeBar*>(Qt::FindDirectChildrenOnly))
        if (bar->AlignedToTop())
            return bar;
    return nullptr;
}

} // namespace

void MonitorBands::TopBottomMove(QObject* sender)
{
    if (!HideTopMenu || !TopMenuSlideIn)
        return;
    const int32_t monitor = monitorOf(sender);
    if (!validMonitor(monitor))
        return;
    TNEWTOPFORM_R* band = MenuBands[static_cast<size_t>(monitor)];
    if (band == nullptr)
        return;
    if (TMonitorFormular* frame = MonitorFrames[static_cast<size_t>(monitor)]) {
        // The frame takes the activation, as the band is about to be used:
        // the auto-close windows (the navigation window) lose it and give
        // way, also those the window system never activated.
        if (!frame->isActiveWindow())
            frame->activateWindow();
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window == frame || !window->isVisible())
                continue;
            if (auto* skin = SkinOf(window))
                skin->ActivationTakenAway();
        }
        frame->setFocus();
    }
    band->show();
    QV_LOG(QV_LOG_DEBUG, "TopBottomMove (Top: " << band->y() << ")");
    band->move(band->x(), 0);
    band->raise();
}

void MonitorBands::WatchTopEdge()
{
    const int32_t previous = m_restingMonitor;
    const QPoint previousAt = m_restingAt;
    m_restingMonitor = -1;
    // A drag (a button held) is the reading tools' own; a person working in
    // another program passes over the panel on the way to it.
    if (!HideTopMenu || !TopMenuSlideIn || QGuiApplication::mouseButtons() != Qt::NoButton ||
        QApplication::activeWindow() == nullptr)
        return;
    const QPoint at = QCursor::pos();
    const int32_t monitor = monitorWithTopStripAt(at);
    if (monitor < 0)
        return;
    m_restingMonitor = monitor;
    m_restingAt = at;
    // Resting: found there by the watch before as well, not passing over.
    if (previous != monitor || previousAt != at)
        return;
    TNEWTOPFORM_R* band = MenuBands[static_cast<size_t>(monitor)];
    TMonitorFormular* frame = MonitorFrames[static_cast<size_t>(monitor)];
    if (band == nullptr || frame == nullptr || (band->isVisible() && band->y() == 0))
        return;
    if (EdgeBar* bar = topEdgeBarOf(frame))
        TopBottomMove(bar);
}

void MonitorBands::SideEdgeMouseMove(QObject*) {}

void MonitorBands::ShowSidePanelAtEdge(QObject* sender)
{
    if (!SidePanelAutoHide)
        return;
    const int32_t monitor = monitorOf(sender);
    if (!validMonitor(monitor))
        return;
    TNEWPANELFORM* panel = SidePanels[static_cast<size_t>(monitor)];
    if (panel == nullptr)
        return;
    panel->Show();
    panel->raise();
    TNEWTOPFORM_R* band = MenuBands[static_cast<size_t>(monitor)];
    const TMonitorFormular* frame = MonitorFrames[static_cast<size_t>(monitor)];
    if (band == nullptr || frame == nullptr)
        return;
    // The band keeps the frame's width less the panel, on the panel's far side.
    const bool panelOnLeft = panel->x() < frame->width() / 2;
    const int32_t left = panelOnLeft ? panel->x() + panel->width() : 0;
    const int32_t right = panelOnLeft ? frame->width() : panel->x();
    band->setGeometry(left, band->y(), std::max(right - left, 0), band->height());
}

void MonitorBands::HideSidePanels()
{
    if (!SidePanelAutoHide)
        return;
    for (size_t monitor = 0; monitor < MonitorSlots; ++monitor) {
        TNEWTOPFORM_R* band = MenuBands[monitor];
        TMonitorFormular* frame = MonitorFrames[monitor];
        if (band != nullptr && frame != nullptr)
            band->setGeometry(0, band->y(), frame->width(), band->height());
        // The band's right-hand panel comes with the viewer shell's band
        // contents; it follows the band's width there.
        if (TNEWPANELFORM* panel = SidePanels[monitor])
            panel->hide();
    }
}

void MonitorBands::HideTopForms()
{
    if (!HideTopMenu)
        return;
    for (TNEWTOPFORM_R* band : MenuBands)
        if (band != nullptr)
            band->hide();
}
