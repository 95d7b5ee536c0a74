// A reconstructed series shows the window its source shows.

#include "CopyWindowSelection.h"

#include "IMprController.h"
#include "ImageStoreRecords.h"
#include "MprLoading.h"
#include "PendingSeriesViewer.h"
#include "TDataMan.h"
#include "TFORM_MAIN.h"
#include "WindowKinds.h"

#include <algorithm>

namespace {

VoiLutParam* manualWindowOf(TFORM_MAIN* viewer, int32_t series, int32_t image, bool create)
{
    if (IMprController* form = MprController())
        return form->ManualWindowEntry(viewer, series, image, create);
    return GetManualWindowEntry(viewer, series, image, create);
}

// A window of the file (or of the reconstruction's dataset), not one the
// program made.
bool isFileWindow(const VoiLutParam* entry)
{
    return entry != nullptr && !IsAutomaticWindow(entry) && !IsManualWindow(entry);
}

// The entry of the reconstructed image that stands for the source's current
// one where the two lists differ: a source without windows of its own shows
// an automatic level, whose values the reconstruction's dataset carries as
// its first window; a manual window is the reconstruction's manual window.
// Null where the place in the list tells it.
VoiLutParam* counterpartOf(const DataChange& from, const DataChange& to)
{
    const VoiLutParam* current = from.CurrentVoiLut;
    const bool sourceHasOwn = std::any_of(from.VoiLutParmList.begin(), from.VoiLutParmList.end(), isFileWindow);
    if (IsManualWindow(current)) {
        const auto manual = std::find_if(to.VoiLutParmList.begin(), to.VoiLutParmList.end(), IsManualWindow);
        return manual != to.VoiLutParmList.end() ? *manual : nullptr;
    }
    if (IsAutomaticWindow(current) && !sourceHasOwn) {
        const auto carried = std::find_if(to.VoiLutParmList.begin(), to.VoiLutParmList.end(), isFileWindow);
        return carried != to.VoiLutParmList.end() ? *carried : nullptr;
    }
    return nullptr;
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
    if (to == nullptr)
        return;
    if (VoiLutParam* counterpart = counterpartOf(*from, *to))
        to->CurrentVoiLut = counterpart;
    else if (place >= 0 && place < static_cast<ptrdiff_t>(to->VoiLutParmList.size()))
        to->CurrentVoiLut = to->VoiLutParmList[static_cast<size_t>(place)];
}
