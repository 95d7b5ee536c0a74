#include "SettingsDialogCalls.h"

#include "NotYetBuilt.h"

void SelectStudyNotFoundEntry(int32_t)
{
    NOT_YET_BUILT();
}
