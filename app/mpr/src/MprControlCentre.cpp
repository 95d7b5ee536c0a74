#include "MprControlCentre.h"

#include "NotYetBuilt.h"

void MoveMprControlCentre(QVMPRAnno*, int32_t, int32_t, TFORM_MAIN*, int32_t)
{
    NOT_YET_BUILT();
}
