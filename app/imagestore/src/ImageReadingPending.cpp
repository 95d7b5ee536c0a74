// Operations of the image store that image reading calls and that are built
// with their own subsystem parts later.

#include "NotYetBuilt.h"
#include "TNEWDATAFORM.h"

std::vector<IQVDataset*> TNEWDATAFORM::FindPresentationStates(TElTreeItem*, const TQVString&, const TQVString&)
{
    NOT_YET_BUILT();
    return {};
}

void TNEWDATAFORM::ApplyPresentationState(IQVDataset*, int32_t, int32_t, int32_t)
{
    NOT_YET_BUILT();
}
