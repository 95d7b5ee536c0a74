/*
 * Searches the printer's viewports page by page and answers true at the first match, either the
 * slot itself or a viewport's slot plus COMPANION_SLOT_OFFSET; a missing or hidden printer gives
 * false.
 */
#include "PrintPagesKeepSeries.h"

#include "ImageStoreRecords.h"
#include "TFORM_MAIN.h"
#include "TImagePrinter.h"

bool PrintPagesKeepSeries(int32_t slot)
{
    if (ImagePrinter == nullptr || !ImagePrinter->isVisible())
        return false;
    for (int32_t page = 0; page < ImagePrinter->PageCount(); ++page) {
        const auto viewports = ImagePrinter->PagePrintViewports(page);
        if (!viewports)
            continue;
        for (auto it = viewports->rbegin(); it != viewports->rend(); ++it) {
            const int32_t shown = (*it)->SeriesSlot;
            if (shown == slot || shown + COMPANION_SLOT_OFFSET == slot)
                return true;
        }
    }
    return false;
}
