/*
 * Defines queryIODSecCaptureImageId as a bare NOT_YET_BUILT call that uses neither argument.
 */
#include "SecCaptureQueries.h"

#include "NotYetBuilt.h"

void queryIODSecCaptureImageId(IQVDataset*, int32_t&)
{
    NOT_YET_BUILT();
}
