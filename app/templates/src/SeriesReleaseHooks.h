#pragma once
// The controller form's hooks run when the image store releases a series.
// Built with the server-held settings and display templates.

#include "WinMessages.h"

#include <cstdint>

class TItemData;

// TNEWDATAFORM::OnSeriesReleased: repaints the navigator's active tree or
// drive page; the item data is not used.
void OnSeriesReleased(TItemData* itemData);
// TNEWDATAFORM::OnItemReleased: does nothing.
void OnItemReleased(TItemData* itemData);
// TNEWDATAFORM::SetDropShadowAndAlpha: popup forms call it when they are
// made and around a drag of their window. The drop shadow of a window class
// is the window manager's, and the alpha is never applied, whatever the
// caller passes: the window keeps its opacity.
void SetDropShadowAndAlpha(HWND window, int32_t alpha);
