#pragma once
// The menu band command behind a built-in tool id.

#include "NavigationProgramCalls.h"

#include <cstdint>
#include <optional>

// The command of the tool id (its handler on the menu band and whether the
// active viewport is selected again afterwards); none for an id that is not
// built in.
std::optional<BandToolCommand> FindMenuBandToolCommand(int32_t tool);
