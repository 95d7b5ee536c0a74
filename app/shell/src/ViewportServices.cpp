// Services of the controller form around the viewer windows: the menu band
// and side panels of each monitor, repainting one image wherever it is
// shown, prefetching the images around the shown one from the image server,
// emptying all viewports and removing the active image or the series from
// the selected viewport.

#include "TNEWDATAFORM.h"

#include "ControllerGlobals.h"
#include "GuardedCall.h"
#include "MonitorWindowsEdgeBar.h"
#include "QVIODServer.h"
#include "QVLog.h"
#include "SettingsGlobals.h"
#include "TDataMan.h"
#include "TFORM_MAIN.h"
#include "TFORM_MAIN_Repaint.h"
#include "TItemData.h"
#include "TMonitorFormular.h"
#include "TNEWPANELFORM.h"
#include "TNEWTOPFORM_R.h"
#include "TPanel.h"
#include "TVistaOptik.h"

#include <QApplication>

#include <algorithm>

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

void TNEWDATAFORM::RepaintImageEverywhere(int32_t series, int32_t image, bool smooth)
{
    if (series == NO_SERIES_SLOT)
        return;
    forEachViewer([&](TFORM_MAIN* viewer) {
        if (viewer->SeriesSlot != series)
            return;
        viewer->Smooth = smooth;
        const int32_t tile = viewer->TileOfImage(image);
        if (tile > 0)
            viewer->RepaintTile(tile, image);
    });
}

// ---- prefetching -----------------------------------------------------------

void TNEWDATAFORM::PrefetchShownSeries()
{
    if (!PrefetchImages)
        return;
    const bool wasBusy = ItemOpening;
    ItemOpening = false;
    forEachViewer([&](TFORM_MAIN* viewer) {
        if (IsSeriesLoaded(viewer->SeriesSlot))
            PrefetchAround(viewer->SeriesSlot, 1);
    });
    if (wasBusy)
        ItemOpening = true;
}

namespace {

// Asks the server for a request text: marked requested at once when the data
// connection already holds an answer under it, else queued on the control
// connection. False when it could not be asked for.
bool requestFile(QVIODServer& server, const TQVString& request)
{
    if (server.dataConnection != nullptr && server.dataConnection->getFile(request, false) != nullptr)
        return true;
    if (server.controlConnection == nullptr)
        return false;
    server.controlConnection->addFile(request);
    return true;
}

} // namespace

void TNEWDATAFORM::PrefetchAround(int32_t series, int32_t image)
{
    if (!PrefetchImages || ItemOpening || !LoadOnlyFirstImage || !IsSeriesLoaded(series))
        return;
    SerieBilder* record = DataMan->HasSerieBilder(series);
    TItemData* item = record->ItemData;
    if (!IsNavigatorItem(item))
        return;
    QVIODServer* server = GetIODServer("DATA", item->GetServerName());
    if (server == nullptr || server->controlConnection == nullptr || server->dataConnection == nullptr)
        return;

    const int32_t count = record->ImageCount;
    const int32_t window = std::max(0, PrefetchImageCount);
    const int32_t length = image == 1 ? static_cast<int32_t>(1.5 * window) : window / 2;

    auto requestImage = [&](int32_t i) {
        DataChange* change = DataMan->HasDataChange(series, i);
        if (change == nullptr || DataMan->PeekHDO(series, i) != nullptr || change->Requested)
            return;
        const TQVString fileName(std::string(DataMan->GetDATA(series, i)->Name()));
        TQVString request;
        Loader->AppendExpectedSize(series, i, fileName, request);
        if (requestFile(*server, request))
            change->Requested = true;
    };
    for (int32_t i = image; i < image + length && i >= 1 && i <= count; ++i)
        requestImage(i);
    for (int32_t i = image; i > image - length && i >= 2; --i)
        if (i <= count)
            requestImage(i);

    DataChange* change = DataMan->HasDataChange(series, image);
    if (change == nullptr || change->FrameCount <= 1 || change->bInvalidFile)
        return;
    const TQVString fileName(std::string(DataMan->GetDATA(series, image)->Name()));
    const int32_t current = change->CurrentFrame.load();
    const int32_t half = window / 2;
    // Up to the last frame: a two-frame image gets its second one too.
    for (int32_t f = current + 1; f < current + half && f < change->FrameCount; ++f) {
        TQVString request;
        Loader->AppendFrameRange(series, image, f, fileName, request);
        if (!requestFile(*server, request))
            continue;
        if (tagFrameDataEx* frame = DataMan->GetFrameData(series, image, f))
            frame->FrameRequested = true;
    }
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
    TFORM_MAIN* viewer = GetActiveViewport();
    if (viewer == nullptr || viewer->Loading)
        return;
    const int32_t series = viewer->SeriesSlot;
    const int32_t active = viewer->GetActiveImageIndex();
    if (!IsImageLoaded(series, active))
        return;
    RemoveLoadedImage(series, active);
    QV_LOG(QV_LOG_INFO, "Image " << active << " of series slot " << series << " deleted from the viewer");
    if (!IsSeriesLoaded(series) || DataMan->HasSerieBilder(series)->ImageCount <= 0)
        viewer->SeriesSlot = NO_SERIES_SLOT;
    viewer->FreePaintDC();
    viewer->ScoutRedrawFlag = true;
    viewer->UpdateScrollRange();
    viewer->RepaintTiles(1, true);
    RefreshScoutLines(-1, nullptr);
}

void TNEWDATAFORM::UnLoadSeries()
{
    QV_LOG(QV_LOG_TRACE, "ExecDeleteSeries");
    TFORM_MAIN* viewer = GetActiveViewport();
    if (viewer == nullptr || viewer->Loading)
        return;
    const int32_t series = viewer->SeriesSlot;
    viewer->FreePaintDC();
    GuardedCall("UnLoadSeries", [&] { ReleaseSeries(series); });
    GuardedCall("UnLoadSeries (scout)", [&] { ReleaseSeries(series + COMPANION_SLOT_OFFSET); });
    viewer->SeriesSlot = NO_SERIES_SLOT;
    viewer->UpdateScrollRange();
    viewer->RepaintTiles(0, true);
    QV_LOG(QV_LOG_INFO, "Series slot " << series << " removed from its viewport");
}

void TNEWDATAFORM::RunEncryptTest() {}
