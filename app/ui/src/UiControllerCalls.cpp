/*
 * Defines the one process-wide set of controller callbacks, empty at start.
 */
#include "UiControllerCalls.h"

UiControllerCalls UiController;
