/*
 * Looks up a monitor's patient tree in SidePanels and selects its first item, passing null on when
 * the panel, tree or item is absent.
 */
#include "SidePanelTreeCalls.h"

#include "ControllerGlobals.h"
#include "TElTree.h"
#include "TNEWPANELFORM.h"

TElTree* PatientTree(int32_t monitor)
{
    // Tested while still signed: -1 cast to size_t would become a huge index.
    if (monitor < 0 || monitor >= static_cast<int32_t>(MonitorSlots))
        return nullptr;
    const TNEWPANELFORM* panel = SidePanels[static_cast<size_t>(monitor)];
    return panel != nullptr ? panel->ElTree1 : nullptr;
}

TElTreeItem* SelectFirstPatientTreeItem(int32_t monitor)
{
    TElTree* tree = PatientTree(monitor);
    if (tree == nullptr)
        return nullptr;
    TElTreeItem* first = tree->Items().Item(0);
    if (first != nullptr)
        tree->SetSelected(first);
    return first;
}
