#include "PatSliceOrient.h"

#include "NotYetBuilt.h"

int32_t GetPatSliceOrient(const float (&)[6])
{
    NOT_YET_BUILT();
    return 0;
}
