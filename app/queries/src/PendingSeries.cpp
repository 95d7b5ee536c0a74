#include "PendingSeriesQueries.h"

#include "NotYetBuilt.h"

void queryIODImages(IQVDataset*)
{
    NOT_YET_BUILT();
}

void SetSidePanelStudyMark(TItemData*, uint8_t)
{
    NOT_YET_BUILT();
}
