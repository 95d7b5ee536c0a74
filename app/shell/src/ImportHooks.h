#pragma once
// The hooks of the scan form and the image password dialog (ImportCalls), set
// by SetLayerHooks.

#include "LayerHooks.h"

#include <vector>

void SetImportHooks();
std::vector<LayerHookState> ImportHookStates();
