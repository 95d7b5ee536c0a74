#pragma once
// The drop shadow of popup forms (the controller form's
// SetDropShadowAndAlpha).

#include "WinMessages.h"

#include <cstdint>

// TNEWDATAFORM::SetDropShadowAndAlpha: popup forms call it when they are
// made and around a drag of their window. The drop shadow of a window class
// is the window manager's, and the alpha is never applied, whatever the
// caller passes: the window keeps its opacity.
void SetDropShadowAndAlpha(HWND window, int32_t alpha);
