/*
 * Defines the flag that each link ownership check sets anew.
 */
#include "FrontInstance.h"

bool FrontInstance = false;
