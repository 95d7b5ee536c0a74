#include "NavigatorPageCalls.h"

#include "NotYetBuilt.h"

void RepaintActivePage()
{
    NOT_YET_BUILT();
}
