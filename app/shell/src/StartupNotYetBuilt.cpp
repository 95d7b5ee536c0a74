// Parts of the start that later issues build: the naming service and
// watchdog upkeep and the update check.

#include "NotYetBuilt.h"
#include "StartScreen.h"
#include "UpdateCheck.h"

void TStartScreen::UpdateNamingService()
{
    NOT_YET_BUILT();
}

void TStartScreen::MoveNamingServiceLogDir()
{
    NOT_YET_BUILT();
}

void CheckForUpdate()
{
    NOT_YET_BUILT();
}
