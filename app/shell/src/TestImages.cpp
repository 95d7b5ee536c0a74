// The test studies named in the server settings, fetched and opened on every
// monitor.

#include "TNEWDATAFORM.h"

#include "ControllerGlobals.h"
#include "GuardedImageLoad.h"
#include "PatientTreeCompletion.h"
#include "QVDicomDataset.h"
#include "RowValues.h"
#include "SeriesQueries.h"
#include "SettingsGlobals.h"
#include "StartupGlobals.h"
#include "StudyTreeGlobals.h"
#include "TElTree.h"
#include "TFORM_MAIN.h"

#include <algorithm>

// Fills the navigator tree with the series of the configured test pairs, then loads the first
// study of the tree's first patient into the first viewer of each monitor. StartPatientTree runs
// before the queries, and the tree is read straight after them, so their rows must be in it by
// then. With AddToTreeMode set, the rows are still queried but nothing opens.
void TNEWDATAFORM::LoadTestImages()
{
    TElTree* tree = NavigatorTreeCall ? NavigatorTreeCall() : nullptr;
    StartPatientTree(*this, tree);
    for (size_t n = 0; n < TestStudyCount; ++n) {
        const TQVString& name = TestPatientNames[n];
        const TQVString& uid = TestStudyInstances[n];
        // The first pair without either value ends the list.
        if (name.empty() && uid.empty())
            break;
        QVDicomDataset request;
        AddFullSeriesKeys(request, false);
        // A pair with just one value still gets here: patient name and Study Instance UID are both
        // put in, one of them empty.
        rowvalues::Put(&request, 0x0010, 0x0010, name);
        rowvalues::Put(&request, 0x0020, 0x000D, uid);
        queryIODSeriesWithDataset(&request);
    }
    TElTreeItem* patient = tree != nullptr ? tree->Items().GetFirstNode() : nullptr;
    if (patient != nullptr && !AddToTreeMode) {
        patient->Expand(true);
        if (TElTreeItem* study = patient->GetFirstChild()) {
            // Keeps the index inside Context.Viewers: a MonitorCount of 3 with 2 viewer rows gives
            // 2, a negative count gives 0.
            const int32_t monitors = std::clamp(MonitorCount, 0, static_cast<int32_t>(Context.Viewers.size()));
            for (int32_t monitor = 0; monitor < monitors; ++monitor) {
                TFORM_MAIN* viewer = Context.Viewers[static_cast<size_t>(monitor)][0];
                // Each monitor's failure is its own; the next still opens.
                RunGuardedImageLoad([&] {
                    if (TestStudyLoadCall)
                        TestStudyLoadCall(study, viewer, true);
                    else
                        ImageLoadHandlerStudy(study, viewer, true);
                });
            }
        }
    }
    // Cleared on every path, so the mode holds for one load only.
    AddToTreeMode = false;
}
