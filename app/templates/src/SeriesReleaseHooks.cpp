// The drop shadow of popup forms.

#include "SeriesReleaseHooks.h"

void SetDropShadowAndAlpha(HWND, int32_t) {}
