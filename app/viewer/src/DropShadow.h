#pragma once
// The drop shadow of popup forms (the controller form's
// SetDropShadowAndAlpha).

#include "WinMessages.h"

#include <cstdint>

// TNEWDATAFORM::SetDropShadowAndAlpha: popup forms call it on creation and
// before and after their window is dragged. The drop shadow of a window class
// is the window manager's, and the alpha is never applied, whatever the
// caller passes: the window keeps its opacity. The smoothing popup passes a
// lower alpha around its caption drag as if it were to turn translucent while
// dragged; it stays opaque, because this one call decides the look of every
// popup that calls it (the smoothing popup, the study-reported notice, the
// portal settings popup), and they all keep the same opaque look while moved.
void SetDropShadowAndAlpha(HWND window, int32_t alpha);
