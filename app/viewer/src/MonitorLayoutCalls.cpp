/*
 * Forwards layout requests and edge-bar mouse moves through the hooks in ViewerUpCalls; an unset
 * hook makes the call do nothing, and a layout request that is not carried out logs a warning.
 */
#include "MonitorLayoutCalls.h"

#include "QVLog.h"
#include "ViewerControllerCalls.h"

bool ForceLayout = false;

void SetMonitorLayout(int32_t monitor, int32_t layout)
{
    const auto& setLayout = ViewerUpCalls.SetMonitorLayout;
    if (!setLayout || !setLayout(monitor, layout))
        QV_LOG(QV_LOG_WARN, "SetMonitorLayout without the controller form (monitor " << monitor << ")");
}

void ShowSidePanelAtEdge(QWidget* edgeBar)
{
    if (ViewerUpCalls.ShowSidePanelAtEdge)
        ViewerUpCalls.ShowSidePanelAtEdge(edgeBar);
}

void TopBottomMove(QWidget* edgeBar)
{
    if (ViewerUpCalls.TopBottomMove)
        ViewerUpCalls.TopBottomMove(edgeBar);
}
