#pragma once
// The layout code a monitor had before a reconstruction view took it over;
// closing the reconstruction views brings it back. 5 until a view is made.

#include <cstdint>

extern int32_t MprSavedLayout;
