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
