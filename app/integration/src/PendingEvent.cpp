/*
 * Defines the single slot for a waiting event, empty at start.
 */
#include "PendingEvent.h"

IQVEvent* PendingEvent = nullptr;
