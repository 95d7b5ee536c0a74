// Services of the controller form around the viewer windows: the menu band
// and side panels of each monitor, repainting one image wherever it is
// shown, the series loader's prefetch for every shown series, emptying all
// viewports and removing the active image or the series from the selected
// viewport.

#include "TNEWDATAFORM.h"

#include "ControllerGlobals.h"
#include "GuardedCall.h"
#include "LogNames.h"
#include "MonitorWindowsEdgeBar.h"
#include "QVLog.h"
#include "SettingsGlobals.h"
#include "TDataMan.h"
#include "TFORM_MAIN.h"
#include "TFORM_MAIN_Repaint.h"
#include "TMonitorFormular.h"
#include "TNEWPANELFORM.h"
#include "TNEWTOPFORM_R.h"
#include "TPanel.h"
#include "TVistaOptik.h"

#include <QApplication>

#include <algorithm>
#include <string>

namespace {

// Every viewer window of every monitor in monitor and window order.
template <class Visit>
void forEachViewer(Visit&& visit)
{
    for (auto& row : ViewportGrid)
        for (TFORM_MAIN* viewer : row)
            if (viewer != nullptr)
                visit(viewer);
}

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

// ---- menu band and side panels ----------------------------------------------

void TNEWDATAFORM::TopBottomMove(QObject* sender)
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

void TNEWDATAFORM::SideEdgeMouseMove(QObject*) {}

void TNEWDATAFORM::ShowSidePanelAtEdge(QObject* sender)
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

void TNEWDATAFORM::HideSidePanels()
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

void TNEWDATAFORM::HideTopForms()
{
    if (!HideTopMenu)
        return;
    for (TNEWTOPFORM_R* band : MenuBands)
        if (band != nullptr)
            band->hide();
}

// ---- repainting one image --------------------------------------------------

// ---- prefetching -----------------------------------------------------------

void TNEWDATAFORM::PrefetchShownSeries()
{
    if (!PrefetchImages)
        return;
    const bool wasBusy = ItemOpening;
    ItemOpening = false;
    forEachViewer([&](TFORM_MAIN* viewer) {
        if (IsSeriesLoaded(viewer->SeriesSlot))
            Loader->PrefetchAround(viewer->SeriesSlot, 1);
    });
    if (wasBusy)
        ItemOpening = true;
}

// ---- emptying viewports ----------------------------------------------------

void TNEWDATAFORM::ClearAllViewports()
{
    // Emptied viewports hold no mammography layout any more: the next
    // mammography button takes the study of the viewport then selected.
    MammographyStudyItem = nullptr;
    ReleaseUnprintedSeries();
    forEachViewer([](TFORM_MAIN* viewer) {
        viewer->Selected = false;
        viewer->SeriesSlot = NO_SERIES_SLOT;
        // The slot's next series must not come back as this one's picture.
        viewer->FreePaintDC();
        viewer->RepaintTiles(0, true);
        viewer->UpdateScrollRange();
    });
    QV_LOG(QV_LOG_INFO, "Viewports emptied");
}

void TNEWDATAFORM::DeleteActiveImage()
{
    TFORM_MAIN* viewer = ViewerGrid->GetActiveViewport();
    if (viewer == nullptr || viewer->Loading)
        return;
    const int32_t series = viewer->SeriesSlot;
    const int32_t active = viewer->GetActiveImageIndex();
    if (!IsImageLoaded(series, active))
        return;
    // Named before the removal, which may free the series' record.
    const std::string name = SeriesLogName(DataMan->HasSerieBilder(series), series);
    RemoveLoadedImage(series, active);
    QV_LOG(QV_LOG_INFO, "Image " << active << " of " << name << " deleted from the viewer");
    if (!IsSeriesLoaded(series) || DataMan->HasSerieBilder(series)->ImageCount <= 0)
        viewer->SeriesSlot = NO_SERIES_SLOT;
    viewer->FreePaintDC();
    viewer->ScoutRedrawFlag = true;
    viewer->UpdateScrollRange();
    viewer->RepaintTiles(1, true);
    ViewerGrid->RefreshScoutLines(-1, nullptr);
}

void TNEWDATAFORM::UnLoadSeries()
{
    QV_LOG(QV_LOG_TRACE, "ExecDeleteSeries");
    TFORM_MAIN* viewer = ViewerGrid->GetActiveViewport();
    if (viewer == nullptr || viewer->Loading)
        return;
    const int32_t series = viewer->SeriesSlot;
    const std::string name = SeriesLogName(DataMan != nullptr ? DataMan->HasSerieBilder(series) : nullptr, series);
    viewer->FreePaintDC();
    GuardedCall("UnLoadSeries", [&] { ReleaseSeries(series); });
    GuardedCall("UnLoadSeries (scout)", [&] { ReleaseSeries(series + COMPANION_SLOT_OFFSET); });
    viewer->SeriesSlot = NO_SERIES_SLOT;
    viewer->UpdateScrollRange();
    viewer->RepaintTiles(0, true);
    QV_LOG(QV_LOG_INFO, "The " << name << " removed from its viewport");
}

void TNEWDATAFORM::RunEncryptTest() {}
