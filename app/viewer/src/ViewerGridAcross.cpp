// One action on many viewer windows: the mouse tool, the free viewport, the
// scout-line refresh and repainting one image wherever it is shown.

#include "ViewerWindowGrid.h"

#include "ControllerGlobals.h"
#include "ImageStoreRecords.h"
#include "ImageStoreState.h"
#include "MeasurementResults.h"
#include "MonitorLayouts.h"
#include "ProgramContext.h"
#include "SettingsGlobals.h"
#include "TDataMan.h"
#include "TFORM_MAIN.h"
#include "TFORM_MAIN_Repaint.h"
#include "TTimer.h"

#include <vector>

namespace
{

// Whether a window of the series draws scout lines: the lines its tiles
// draw (a scout series always, any other series while the user shows them
// on all series). Which lines a source gives (all, or only the first, the
// last and the active one) is the source series' own switch and decides
// nothing here.
bool showsScoutLines(const SerieBilder& record)
{
    return record.ScoutLinesAlways || record.ShowScoutLines;
}

} // namespace

void ViewerWindowGrid::SetToolOnAllViewports(MouseTool tool)
{
    forEachViewer([tool](TFORM_MAIN* viewer) { viewer->SetMouseStatus(tool, nullptr); });
    const std::vector<TFORM_MAIN*> printed = printPageViewers(false);
    for (auto it = printed.rbegin(); it != printed.rend(); ++it) {
        if (*it != nullptr)
            (*it)->SetMouseStatus(tool, nullptr);
    }
}

void ViewerWindowGrid::ResetMouseTool()
{
    SetToolOnAllViewports(MouseTool::Pointer);
    LastDrawPoint = DrawPoint{};
    LastMeasurement[MeasuredAngle] = 0.0f;
    LastMeasurement[MeasuredDistance] = 0.0f;
    LastMeasurement[MeasuredArea] = 0.0f;
}

TFORM_MAIN* ViewerWindowGrid::FindFreeViewport(int32_t monitor)
{
    const bool all = monitor == -1 || monitor >= MonitorCount;
    const ViewerTable& viewers = m_context.Viewers;
    for (int32_t m = 0; m < static_cast<int32_t>(viewers.size()); ++m) {
        if (!all && m != monitor)
            continue;
        for (TFORM_MAIN* viewer : viewers[static_cast<size_t>(m)]) {
            if (viewer != nullptr && viewer->SeriesSlot == NO_SERIES_SLOT && ViewerVisible(viewer))
                return viewer;
        }
    }
    return nullptr;
}

void ViewerWindowGrid::RefreshScoutLines(int32_t exceptSeries, std::vector<TFORM_MAIN*>* repainted)
{
    if (store() == nullptr)
        return;
    auto qualifies = [&](TFORM_MAIN* viewer) {
        const int32_t series = viewer->SeriesSlot;
        if (!seriesLoaded(series) || series == exceptSeries)
            return false;
        const SerieBilder* record = store()->HasSerieBilder(series);
        if (record == nullptr || !showsScoutLines(*record) || record->MammoSide != 0)
            return false;
        return series != LastActiveSeries || viewer->ScoutRedrawFlag;
    };
    forEachViewer([&](TFORM_MAIN* viewer) {
        if (!ViewerVisible(viewer) || !qualifies(viewer))
            return;
        if (!ScrollGoodQualityEx && !ScoutRedrawAsynchrone)
            viewer->Smooth = false;
        viewer->RepaintTiles(0, true);
        if (repainted != nullptr)
            repainted->push_back(viewer);
        if (!ScrollGoodQualityEx) {
            viewer->ScrollTimerSmooth->SetEnabled(false);
            viewer->ScrollTimerSmooth->SetEnabled(true);
        }
    });
    if (TFORM_MAIN* selected = GetActiveViewport(); selected != nullptr && AutoScrollMultiPart) {
        if (SyncPartnerViewportCall)
            SyncPartnerViewportCall(selected);
        else
            SyncPartnerViewport(selected);
    }
    for (TFORM_MAIN* viewer : printPageViewers(false)) {
        if (viewer == nullptr || !qualifies(viewer))
            continue;
        viewer->RepaintTiles(0, true);
        if (repainted != nullptr)
            repainted->push_back(viewer);
    }
}

void ViewerWindowGrid::RepaintImageEverywhere(int32_t series, int32_t image, bool smooth)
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
