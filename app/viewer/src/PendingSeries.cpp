/*
 * Answers null to every request, even with `create` set.
 */
#include "PendingSeriesViewer.h"

#include "NotYetBuilt.h"

VoiLutParam* GetManualWindowEntry(TFORM_MAIN*, int32_t, int32_t, bool)
{
    NOT_YET_BUILT();
    return nullptr;
}
