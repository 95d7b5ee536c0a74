/*
 * Defines queryIODImages, whose whole body is the NOT_YET_BUILT macro.
 */
#include "PendingSeriesQueries.h"

#include "NotYetBuilt.h"

void queryIODImages(IQVDataset*)
{
    NOT_YET_BUILT();
}
