#include "MonitorLayoutCalls.h"

#include "NotYetBuilt.h"

bool ForceLayout = false;

void SetMonitorLayout(int32_t, int32_t)
{
    NOT_YET_BUILT();
}

void ShowSidePanelAtEdge(QWidget*)
{
    NOT_YET_BUILT();
}

void TopBottomMove(QWidget*)
{
    NOT_YET_BUILT();
}
