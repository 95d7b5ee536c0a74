// A reconstructed series shows the window its source shows.

#include "CopyWindowSelection.h"

#include "IMprController.h"
#include "ImageStoreRecords.h"
#include "MprLoading.h"
#include "PendingSeriesViewer.h"
#include "TDataMan.h"
#include "TFORM_MAIN.h"

#include <algorithm>

namespace {

VoiLutParam* manualWindowOf(TFORM_MAIN* viewer, int32_t series, int32_t image, bool create)
{
    if (IMprController* form = MprController())
        return form->ManualWindowEntry(viewer, series, image, create);
    return GetManualWindowEntry(viewer, series, image, create);
}

} // namespace

void CopyMprWindowSelection(const MprLoading& below, int32_t src, int32_t dst, TFORM_MAIN* viewer)
{
    TDataMan* store = below.Store();
    if (store == nullptr)
        return;
    TFORM_MAIN* window = viewer;
    if (window == nullptr && below.Viewers() != nullptr)
        window = (*below.Viewers())[0][0];
    const DataChange* from = store->HasDataChange(src, 1);
    if (from == nullptr)
        return;
    const auto found = std::find(from->VoiLutParmList.begin(), from->VoiLutParmList.end(), from->CurrentVoiLut);
    const ptrdiff_t place =
        from->CurrentVoiLut != nullptr && found != from->VoiLutParmList.end() ? found - from->VoiLutParmList.begin() : -1;
    if (const VoiLutParam* manual = manualWindowOf(window, src, 1, false)) {
        const double centre = manual->Centre;
        const double width = manual->Width;
        const SerieBilder* target = store->HasSerieBilder(dst);
        const int32_t count = target != nullptr ? target->ImageCount : 0;
        for (int32_t k = 1; k <= count; ++k) {
            if (VoiLutParam* entry = manualWindowOf(window, dst, k, true)) {
                entry->Centre = centre;
                entry->Width = width;
            }
        }
    }
    DataChange* to = store->HasDataChange(dst, 1);
    if (place >= 0 && to != nullptr && place < static_cast<ptrdiff_t>(to->VoiLutParmList.size()))
        to->CurrentVoiLut = to->VoiLutParmList[static_cast<size_t>(place)];
}
