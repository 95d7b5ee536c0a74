#include "LayerHooks.h"

void SetLayerHooks()
{
}

std::vector<LayerHookState> LayerHookStates()
{
    return {};
}
