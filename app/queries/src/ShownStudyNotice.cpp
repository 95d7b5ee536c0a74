// Telling the image server which patient the viewers show: the patient of
// the first viewer with a loaded series, handed to the control connection,
// which sends it only when the patient changed.

#include "ReportQueryCalls.h"
#include "StudyQueryCalls.h"

#include "ControllerGlobals.h"
#include "ImageStoreRecords.h"
#include "IQVDataset.h"
#include "MonitorLayouts.h"
#include "QVControlConnection.h"
#include "QVIODServer.h"
#include "RowValues.h"
#include "SettingsGlobals.h"
#include "TDataMan.h"
#include "TFORM_MAIN.h"
#include "TItemData.h"

namespace {

// The row of the series a viewer shows; the viewer ends its monitor's walk
// (`leave`) when it shows no loaded series with tree item data.
IQVDataset* shownRow(TFORM_MAIN* viewer, bool& leave)
{
    leave = true;
    TDataMan* store = viewer != nullptr && ViewerVisible(viewer) ? viewer->Store() : nullptr;
    if (store == nullptr)
        return nullptr;
    const int32_t slot = viewer->SeriesSlot;
    if (!store->IsSeriesLoaded(slot))
        return nullptr;
    const SerieBilder* record = store->HasSerieBilder(slot);
    if (record == nullptr || record->ItemData == nullptr)
        return nullptr;
    leave = false;
    return record->ItemData->GetDataset();
}

} // namespace

// The study item of the callers is not needed: the viewers tell what is shown.
void ReportShownStudyToServer(const ViewerTable& viewers, TElTreeItem*)
{
    if (!studyquery::ControllerPresent())
        return;
    QVIODServer* server = GetIODServer("DATA", "");
    if (server == nullptr || !server->controlConnection)
        return;
    // Monitor by monitor: a place that shows no series ends its monitor's
    // walk, so the walk over the windows in use would not do.
    for (int32_t m = 0; m < MonitorCount && static_cast<size_t>(m) < viewers.size(); ++m) {
        for (TFORM_MAIN* viewer : viewers[static_cast<size_t>(m)]) {
            bool leave = false;
            IQVDataset* row = shownRow(viewer, leave);
            if (leave)
                break;
            if (row == nullptr)
                continue;
            const TQVString patientNumber = rowvalues::Text(row, 0x9913, 0x1031);
            if (!patientNumber.empty())
                server->controlConnection->setShownStudy(rowvalues::Text(row, 0x0010, 0x0010), patientNumber);
            return;
        }
    }
}
