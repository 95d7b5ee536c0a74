#include "MonitorLayoutCalls.h"

#include "QVLog.h"
#include "ViewerControllerCalls.h"

bool ForceLayout = false;

void SetMonitorLayout(int32_t monitor, int32_t layout)
{
    const auto& setLayout = ViewerControllerCalls.SetMonitorLayout;
    if (!setLayout || !setLayout(monitor, layout))
        QV_LOG(QV_LOG_WARN, "SetMonitorLayout without the controller form (monitor " << monitor << ")");
}

void ShowSidePanelAtEdge(QWidget* edgeBar)
{
    if (ViewerControllerCalls.ShowSidePanelAtEdge)
        ViewerControllerCalls.ShowSidePanelAtEdge(edgeBar);
}

void TopBottomMove(QWidget* edgeBar)
{
    if (ViewerControllerCalls.TopBottomMove)
        ViewerControllerCalls.TopBottomMove(edgeBar);
}
