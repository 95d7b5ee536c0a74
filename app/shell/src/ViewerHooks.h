#pragma once
// The calls a viewer window's members make to the windows above the viewer,
// set by the shell with the other layer hooks.

#include "LayerHooks.h"
#include "ViewerContext.h"

#include <memory>
#include <vector>

class TNEWDATAFORM;
class ViewerWindowGrid;

// Sets ViewerUpCalls (the controller form, navigation, density, menu band and
// print windows as the viewer windows and their own forms reach them).
void SetViewerHooks();
// The context the controller form makes its viewer windows with: the store,
// the form's imaging entries, paint scratch and text-overlay layouts, and its
// image loading; empty while there is no controller form.
ViewerContext ViewerWindowContext();
// The same context of a given controller form (the reconstructions' loading
// reads the store, imaging entries and overlay layouts of it too).
ViewerContext ViewerContextOf(TNEWDATAFORM& form);
// ViewerUpCalls' hooks by name and whether each is set.
void AddViewerHookStates(std::vector<LayerHookState>& states);
// The controller form's viewer windows together, made over the store with
// their calls upward set (ViewerGridHooks.cpp).
std::shared_ptr<ViewerWindowGrid> MakeViewerWindowGrid(TNEWDATAFORM& form);
// The grid's calls by name and whether each is set.
void AddViewerGridHookStates(const ViewerWindowGrid& grid, std::vector<LayerHookState>& states);
