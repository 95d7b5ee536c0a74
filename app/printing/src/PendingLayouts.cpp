/*
 * Answers as a print window without pages would: NOT_YET_BUILT runs first, then an empty, false,
 * zero or negative result follows where one is due.
 */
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

void TImagePrinter::addSymPage()
{
    NOT_YET_BUILT();
}

int32_t TImagePrinter::PageCount()
{
    NOT_YET_BUILT();
    return 0;
}

std::optional<std::vector<TFORM_MAIN*>> TImagePrinter::PagePrintViewports(int32_t)
{
    NOT_YET_BUILT();
    // No list at all, as for a page without a paper; a paper without viewers gives an empty list
    // instead.
    return std::nullopt;
}

int32_t TImagePrinter::ActivePageIndex()
{
    NOT_YET_BUILT();
    return -1;
}

void TImagePrinter::SetActivePageIndex(int32_t)
{
    NOT_YET_BUILT();
}

void TImagePrinter::RemoveSameOverlayTags(OverlayLayout&)
{
    NOT_YET_BUILT();
}
