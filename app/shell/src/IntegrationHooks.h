#pragma once
// The hooks of the integration folder (calls from outside, the cloud), set by
// SetLayerHooks.

#include "LayerHooks.h"

#include <vector>

void SetIntegrationHooks();
std::vector<LayerHookState> IntegrationHookStates();
