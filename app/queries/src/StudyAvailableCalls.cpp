#include "StudyAvailableCalls.h"

#include "NotYetBuilt.h"

void MarkStudyAvailable(IQVDataset*)
{
    NOT_YET_BUILT();
}
