#include "SidePanelTreeCalls.h"

#include "ControllerGlobals.h"
#include "TElTree.h"
#include "TNEWPANELFORM.h"

TElTreeItem* SelectFirstPatientTreeItem(int32_t monitor)
{
    if (monitor < 0 || monitor >= static_cast<int32_t>(MonitorSlots))
        return nullptr;
    TNEWPANELFORM* panel = SidePanels[static_cast<size_t>(monitor)];
    if (panel == nullptr || panel->ElTree1 == nullptr)
        return nullptr;
    TElTreeItem* first = panel->ElTree1->Items().Item(0);
    if (first != nullptr)
        panel->ElTree1->SetSelected(first);
    return first;
}
