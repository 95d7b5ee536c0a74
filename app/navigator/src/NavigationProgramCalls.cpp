/*
 * Defines the one shared call table, empty until its members are set.
 */
#include "NavigationProgramCalls.h"

NavigationProgramCalls NavigationCalls;
