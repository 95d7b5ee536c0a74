#pragma once
// What an application's show-hint handler may change of one hint before it
// shows.

#include <cstdint>

struct THintInfo
{
    // Background colour (red in the low byte).
    uint32_t HintColor = 0xE1FFFF;
    // Width in pixels at which the hint text wraps.
    int32_t HintMaxWidth = 0;
    // Milliseconds until the hint hides.
    int32_t HideTimeout = 2500;
};
