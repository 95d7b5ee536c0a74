#include "MenuBandButtons.h"

#include "NotYetBuilt.h"

void SpeedButton81Click(TNEWTOPFORM_R*)
{
    NOT_YET_BUILT();
}
