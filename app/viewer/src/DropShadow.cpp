/*
 * An empty definition: both arguments are ignored and no window changes.
 */
#include "DropShadow.h"

void SetDropShadowAndAlpha(HWND, int32_t) {}
