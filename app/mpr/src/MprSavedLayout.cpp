/*
 * Defines the one program-wide variable that the header declares extern.
 */
#include "MprSavedLayout.h"

int32_t MprSavedLayout = 5;
