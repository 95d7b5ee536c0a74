#pragma once
// What the controller form asks of the event messaging at start-up. Built with
// the event messaging.

// RegisterEventPrototypes: the event library's.
#include "QVEventPrototypes.h"
