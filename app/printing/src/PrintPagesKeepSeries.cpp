#include "PrintPagesKeepSeries.h"

#include "NotYetBuilt.h"

bool PrintPagesKeepSeries(int32_t)
{
    NOT_YET_BUILT();
    return false;
}
