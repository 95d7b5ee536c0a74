// Operations of the image store that the series copy calls and that are
// built with the presentation-state annotations.

#include "NotYetBuilt.h"
#include "TNEWDATAFORM.h"

void TNEWDATAFORM::CopyImageAnnotations(int32_t, int32_t, int32_t, int32_t)
{
    NOT_YET_BUILT();
}
