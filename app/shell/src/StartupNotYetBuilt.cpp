// Parts of the start that later issues build: the update check.

#include "NotYetBuilt.h"
#include "UpdateCheck.h"

void CheckForUpdate()
{
    NOT_YET_BUILT();
}
