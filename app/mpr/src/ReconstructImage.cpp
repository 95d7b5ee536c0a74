#include "ReconstructImage.h"

#include "NotYetBuilt.h"

void ReconstructImage(int32_t, int32_t)
{
    NOT_YET_BUILT();
}
