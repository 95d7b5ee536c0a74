#include "SeriesReleaseHooks.h"

#include "NotYetBuilt.h"

void OnSeriesReleased(TItemData*)
{
    NOT_YET_BUILT();
}

void OnItemReleased(TItemData*) {}

void SetDropShadowAndAlpha(HWND, int32_t) {}
