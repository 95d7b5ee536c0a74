#include "TTAnfordern.h"

#include "NotYetBuilt.h"

TTAnfordern* TAnfordern = nullptr;

TTAnfordern::TTAnfordern(QWidget*) : TForm(nullptr)
{
    NOT_YET_BUILT();
}

void TTAnfordern::SpeedButton114Click(QObject*)
{
    NOT_YET_BUILT();
}
