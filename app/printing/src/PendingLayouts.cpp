#include "LayoutPrintCalls.h"

#include "NotYetBuilt.h"
#include "TImagePrinter.h"

std::vector<TFORM_MAIN*> PrintFormPageViewers(bool)
{
    NOT_YET_BUILT();
    return {};
}

bool TImagePrinter::IsTemplateLayout()
{
    NOT_YET_BUILT();
    return false;
}

void TImagePrinter::RemoveSameOverlayTags(OverlayLayout&)
{
    NOT_YET_BUILT();
}
