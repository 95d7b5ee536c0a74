#include "TTopLoad.h"

#include "NotYetBuilt.h"

TTopLoad* TopLoad = nullptr;

TTopLoad::TTopLoad(QWidget* parent) : TForm(parent)
{
    NOT_YET_BUILT();
}

void TTopLoad::ShowOnMonitor(int32_t)
{
    NOT_YET_BUILT();
}

void TTopLoad::SetViewportState(int32_t, int32_t)
{
    NOT_YET_BUILT();
}
