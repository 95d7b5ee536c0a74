#pragma once
// The hooks of the study queries folder, set by SetLayerHooks.

#include "LayerHooks.h"

#include <vector>

void SetQueryHooks();
std::vector<LayerHookState> QueryHookStates();
