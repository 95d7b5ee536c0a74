#pragma once
// The navigation window's hooks into the parts of the program above it.

#include "LayerHooks.h"

#include <vector>

// Sets every member of NavigationCalls.
void SetNavigatorHooks();

// Each of them by name and whether it is set.
std::vector<LayerHookState> NavigatorHookStates();
