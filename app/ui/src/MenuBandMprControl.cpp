// The MPR control on the menu band: showing and hiding every control,
// putting one on the active series and taking it away, and what follows a
// move of a control (the views computed again, the linked viewports
// scrolled to its centre).

#include "TNEWTOPFORM_R.h"

#include "ControllerGlobals.h"
#include "IMprController.h"
#include "ImageStoreRecords.h"
#include "MouseToolState.h"
#include "MprControlCentre.h"
#include "OutputDebugString.h"
#include "QVAnnotationPointList.h"
#include "SettingsGlobals.h"
#include "TDataMan.h"
#include "TFORM_MAIN.h"
#include "TFORM_MAIN_Repaint.h"
#include "TImage.h"
#include "ViewerTableWalk.h"
#include "ViewerWindowGrid.h"

#include <memory>

namespace {

// Clears a flag at every end of the scope it was set in.
class MprFlagScope
{
public:
    explicit MprFlagScope(bool& flag) : m_flag(flag) { m_flag = true; }
    ~MprFlagScope() { m_flag = false; }
    MprFlagScope(const MprFlagScope&) = delete;
    MprFlagScope& operator=(const MprFlagScope&) = delete;

private:
    bool& m_flag;
};

// The first annotation of the series' MPR list when it is a control.
QVMPRAnno* mprControlOf(SerieBilder* record)
{
    if (record == nullptr || record->SeriesAnnotations.empty())
        return nullptr;
    return dynamic_cast<QVMPRAnno*>(record->SeriesAnnotations.front().get());
}

} // namespace

void TNEWTOPFORM_R::SpeedButton124Click(QObject*)
{
    MprControlOn = !MprControlOn;
    for (TFORM_MAIN* viewer : ViewersInUse(Commands.Viewers)) {
        if (!Commands.ViewerShown(viewer) || !Commands.IsSeriesLoaded(viewer->SeriesSlot))
            continue;
        viewer->Smooth = true;
        Commands.RepaintTiles(viewer);
    }
}

void TNEWTOPFORM_R::SpeedButton125Click(QObject*)
{
    TFORM_MAIN* viewer = Commands.ActiveViewport();
    if (viewer == nullptr || !Commands.ViewerShown(viewer))
        return;
    const int32_t series = viewer->SeriesSlot;
    Commands.RequestAllImages(viewer);
    if (IMprController* form = MprController())
        form->SetupMPRSeries(series);
    viewer->UpdateScrollRange();
    Commands.FreePaintDC(viewer);

    // The preparation may have dropped images: the record is read afterwards.
    SerieBilder* record = Commands.IsSeriesLoaded(series) ? Commands.SeriesRecord(series) : nullptr;
    const DataChange* first = Commands.ImageRecord(series, 1);
    if (record == nullptr || first == nullptr)
        return;
    PlaceMprControlAtCentre(*record, first->Columns, first->Rows);
    Commands.RepaintTiles(viewer);
    MprControlOn = false;
    SpeedButton124Click(nullptr);
}

void TNEWTOPFORM_R::SpeedButton131Click(QObject*)
{
    TFORM_MAIN* viewer = Commands.ActiveViewport();
    if (viewer == nullptr || !Commands.ViewerShown(viewer))
        return;
    if (Commands.IsSeriesLoaded(viewer->SeriesSlot)) {
        if (SerieBilder* record = Commands.SeriesRecord(viewer->SeriesSlot))
            DropSeriesAnnotations(*record);
    }
    Commands.RepaintTiles(viewer);
}

void TNEWTOPFORM_R::SyncToMprPoint(QObject* viewerObject, bool planes, bool oblique)
{
    auto* viewer = dynamic_cast<TFORM_MAIN*>(viewerObject);
    if (viewer == nullptr)
        return;
    if (planes && UserDefinedMPR)
        ScheduleMprUpdate(viewer);
    if (oblique)
        ScheduleObliqueUpdate(viewer);
    // The scroll moves the controls of the linked series, which come back
    // here: they update their views, but scrolling again would not end.
    TDataMan* store = viewer->Store();
    if (m_mprScrolling || MprController() == nullptr || store == nullptr)
        return;
    MprFlagScope scrolling(m_mprScrolling);
    const int32_t series = viewer->SeriesSlot;
    const int32_t image = viewer->TileImageIndex(viewer->PAN_TEMP_1);
    int32_t x = 0;
    int32_t y = 0;
    if (const QVMPRAnno* control = mprControlOf(store->HasSerieBilder(series))) {
        x = control->GetCenter()->x;
        y = control->GetCenter()->y;
    }
    try {
        if (const std::shared_ptr<ViewerWindowGrid> grid = viewer->Context.Grid.lock())
            grid->scrollToDot(viewer, x, y, series, image, true);
    } catch (...) {
        // The views are up to date; only the linked viewports stay where they are.
    }
}

void TNEWTOPFORM_R::ScheduleMprUpdate(QObject* viewer)
{
    if (MprUpdateBusy)
        return;
    MprFlagScope busy(MprUpdateBusy);
    try {
        UpdateMprViews(viewer);
    } catch (...) {
        OutputDebugStringA("Exception while reconstructing.");
    }
}

void TNEWTOPFORM_R::ScheduleObliqueUpdate(QObject* viewer)
{
    if (MprUpdateBusy)
        return;
    MprFlagScope busy(MprUpdateBusy);
    try {
        UpdateObliqueView(viewer);
    } catch (...) {
        OutputDebugStringA("Exception while reconstructing.");
    }
}
