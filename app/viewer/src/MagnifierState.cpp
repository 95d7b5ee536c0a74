/*
 * Defines the one shared instance, which starts with no image chosen.
 */
#include "MagnifierState.h"

MagnifierState Magnifier;
