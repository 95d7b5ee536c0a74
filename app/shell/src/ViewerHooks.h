#pragma once
// The calls a viewer window's members make to the windows above the viewer,
// set by the shell with the other layer hooks.

#include "LayerHooks.h"
#include "ViewerContext.h"

#include <vector>

// Sets ViewerUpCalls (the controller form, navigation, density, menu band and
// print windows as the viewer windows and their own forms reach them).
void SetViewerHooks();
// The context the controller form makes its viewer windows with: the store,
// the form's imaging entries, paint scratch and text-overlay layouts, and its
// image loading; empty while there is no controller form.
ViewerContext ViewerWindowContext();
// ViewerUpCalls' hooks by name and whether each is set.
void AddViewerHookStates(std::vector<LayerHookState>& states);
