#pragma once
// The hooks of the menu band's folder (UiController), set by SetLayerHooks.

#include "LayerHooks.h"

#include <vector>

void SetUiHooks();
std::vector<LayerHookState> UiHookStates();
