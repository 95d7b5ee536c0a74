#pragma once
// A lower folder of the program never includes a higher one. Where its work
// must reach up (the image store starting a hanging, a viewer telling the
// navigation window), the lower folder declares a hook (a std::function or an
// interface pointer) in its own header, and the shell sets every such hook
// here, once, when the controller form is made.

#include <string>
#include <vector>

// Sets every hook that a lower folder declares for a higher one.
void SetLayerHooks();

struct LayerHookState
{
    std::string name;
    bool set = false;
};

// Each hook by name and whether it is set: the program's wiring is checked by
// a test that makes the controller form and finds none unset.
std::vector<LayerHookState> LayerHookStates();
