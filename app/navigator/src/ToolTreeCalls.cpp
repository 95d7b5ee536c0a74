/*
 * Runs nothing but the NOT_YET_BUILT macro when its function is called.
 */
#include "ToolTreeCalls.h"

#include "NotYetBuilt.h"

void RefillNavigationToolTrees()
{
    NOT_YET_BUILT();
}
