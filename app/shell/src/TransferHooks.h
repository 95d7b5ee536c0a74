#pragma once
// The hooks of the transfer windows (TransferCalls), set by SetLayerHooks.

#include "LayerHooks.h"

#include <vector>

void SetTransferHooks();
std::vector<LayerHookState> TransferHookStates();
