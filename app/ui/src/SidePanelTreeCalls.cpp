#include "SidePanelTreeCalls.h"

#include "NotYetBuilt.h"

TElTreeItem* SelectFirstPatientTreeItem(int32_t)
{
    NOT_YET_BUILT();
    return nullptr;
}
