// Hanging-protocol operations the study loader calls, built with the hanging
// protocols.

#include "NotYetBuilt.h"
#include "TNEWDATAFORM.h"

bool TNEWDATAFORM::ReadStudyHangings(TElTreeItem*)
{
    NOT_YET_BUILT();
    return false;
}

void TNEWDATAFORM::ResetHangingSets(TElTreeItem*)
{
    NOT_YET_BUILT();
}

void TNEWDATAFORM::ApplyHangingProtocols(TElTreeItem*)
{
    NOT_YET_BUILT();
}

void TNEWDATAFORM::ImageLoadHandlerHanging(TElTreeItem*, TFORM_MAIN*, bool)
{
    NOT_YET_BUILT();
}

bool TNEWDATAFORM::HasOptionBits(int32_t bits, int32_t options)
{
    return (options & bits) == bits;
}
