#pragma once
// The calls a viewer window's members make to the windows above the viewer,
// set by the shell with the other layer hooks.

#include "LayerHooks.h"

#include <vector>

// Sets ViewerUpCalls (the controller form, navigation, density, menu band and
// print windows as the viewer windows and their own forms reach them).
void SetViewerHooks();
// ViewerUpCalls' hooks by name and whether each is set.
void AddViewerHookStates(std::vector<LayerHookState>& states);
