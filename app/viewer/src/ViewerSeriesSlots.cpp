#include "ViewerSeriesSlots.h"

#include "NotYetBuilt.h"

std::vector<int32_t> ViewerSeriesSlots(bool)
{
    NOT_YET_BUILT();
    return {};
}
