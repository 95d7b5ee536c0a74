#include "LayoutPrintCalls.h"

#include "NotYetBuilt.h"

std::vector<TFORM_MAIN*> PrintFormPageViewers(bool)
{
    NOT_YET_BUILT();
    return {};
}
