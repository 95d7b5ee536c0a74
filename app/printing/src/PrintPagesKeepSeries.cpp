#include "PrintPagesKeepSeries.h"

#include "TFORM_MAIN.h"
#include "TImagePrinter.h"
#include "TNEWDATAFORM.h"

bool PrintPagesKeepSeries(int32_t slot)
{
    if (ImagePrinter == nullptr || !ImagePrinter->isVisible())
        return false;
    const int32_t offset = NEWDATAFORM != nullptr ? NEWDATAFORM->CompanionSlotOffset() : 1;
    for (int32_t page = 0; page < ImagePrinter->PageCount(); ++page) {
        const auto viewports = ImagePrinter->PagePrintViewports(page);
        if (!viewports)
            continue;
        for (auto it = viewports->rbegin(); it != viewports->rend(); ++it) {
            const int32_t shown = (*it)->SeriesSlot;
            if (shown == slot || shown + offset == slot)
                return true;
        }
    }
    return false;
}
