// The resize borders and grips of borderless skinned forms; built with the
// window buttons.

#include "TVistaOptik.h"

#include "NotYetBuilt.h"

void TVistaOptik::CreateResizeBorders()
{
    NOT_YET_BUILT();
}

void TVistaOptik::ResetResizeBorders()
{
    NOT_YET_BUILT();
}
