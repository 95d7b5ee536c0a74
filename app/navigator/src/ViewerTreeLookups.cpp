// Lookups between the viewer windows and the study trees, and the monitor
// layout the study loaders apply next to them.

#include "TNEWDATAFORM.h"

#include "MonitorLayoutCalls.h"
#include "SettingsGlobals.h"
#include "TElTree.h"
#include "TItemData.h"

TElTreeItem* TNEWDATAFORM::FindScoutSeriesItem(TElTreeItem* seriesItem)
{
    if (seriesItem == nullptr || seriesItem->Parent() == nullptr)
        return nullptr;
    for (TElTreeItem* child = seriesItem->Parent()->GetFirstChild(); child != nullptr;
         child = child->GetNextSibling()) {
        if (IsScoutItem(static_cast<TItemData*>(child->Data)))
            return child;
    }
    return nullptr;
}

void TNEWDATAFORM::SetLayoutOnMonitors(int32_t layout, int32_t monitor)
{
    if (monitor == -1) {
        // A raised re-layout flag holds for every monitor; each monitor's
        // layout uses it up.
        const bool force = ForceLayout;
        for (int32_t m = 0; m < MonitorCount; ++m) {
            ForceLayout = force;
            SetMonitorLayout(m, layout);
        }
    } else if (monitor < MonitorCount) {
        // Another negative number is the monitor of the selected viewport.
        SetMonitorLayout(monitor, layout);
    }
    ForceLayout = false;
}
