#include "TMoveMonitor.h"

#include "NotYetBuilt.h"

TMoveMonitor* MoveMonitor = nullptr;

TMoveMonitor::TMoveMonitor(QWidget* parent) : TForm(parent)
{
    NOT_YET_BUILT();
}
