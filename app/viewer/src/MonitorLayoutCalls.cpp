#include "MonitorLayoutCalls.h"

#include "QVLog.h"
#include "TNEWDATAFORM.h"

bool ForceLayout = false;

void SetMonitorLayout(int32_t monitor, int32_t layout)
{
    if (NEWDATAFORM == nullptr) {
        QV_LOG(QV_LOG_WARN, "SetMonitorLayout without the controller form (monitor " << monitor << ")");
        return;
    }
    NEWDATAFORM->SetMonitorLayout(monitor, layout);
}

void ShowSidePanelAtEdge(QWidget* edgeBar)
{
    if (NEWDATAFORM != nullptr)
        NEWDATAFORM->ShowSidePanelAtEdge(edgeBar);
}

void TopBottomMove(QWidget* edgeBar)
{
    if (NEWDATAFORM != nullptr)
        NEWDATAFORM->TopBottomMove(edgeBar);
}
