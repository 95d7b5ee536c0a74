#include "IODVersionQuery.h"

#include "NotYetBuilt.h"

void queryIODVersions()
{
    NOT_YET_BUILT();
}
