// The typed window "Manuell" of an image: found in its window list or made
// through the imaging library and appended.

#include "PendingSeriesViewer.h"

#include "ImageStoreRecords.h"
#include "ImagingEntries.h"
#include "QVLog.h"
#include "TDataMan.h"
#include "TFORM_MAIN.h"

#include <cstring>

VoiLutParam* GetManualWindowEntry(TFORM_MAIN* viewer, int32_t series, int32_t image, bool create)
{
    const TImagingEntries* entries = viewer != nullptr ? viewer->Context.Imaging : nullptr;
    TDataMan* store = viewer != nullptr ? viewer->Store() : nullptr;
    // Entries belong to a loaded image, so an unloaded one gives null even when create is true.
    if (store == nullptr || entries == nullptr || !store->IsImageLoaded(series, image))
        return nullptr;
    DataChange* change = store->HasDataChange(series, image);
    if (change == nullptr)
        return nullptr;
    // Name and Kind must both match; the first hit is returned as the list's own entry, so edits
    // reach the image's record.
    for (VoiLutParam* entry : change->VoiLutParmList) {
        if (entry != nullptr && entry->Kind == 0 && std::strcmp(entry->Name, "Manuell") == 0)
            return entry;
    }
    if (!create)
        return nullptr;
    const auto createEntry = entries->P_CreateVoiLutParam;
    VoiLutParam* entry = nullptr;
    // A missing library function, a nonzero result or a null entry all end here, before the list
    // is touched.
    if (createEntry == nullptr || createEntry(&entry) != 0 || entry == nullptr) {
        QV_LOG(QV_LOG_ERROR, "GetManualWindowEntry: the imaging library made no window entry");
        return nullptr;
    }
    // This name and Kind 0 are what the search above looks for, so the next call finds this entry
    // instead of appending a second one.
    std::strncpy(entry->Name, "Manuell", sizeof entry->Name - 1);
    entry->Kind = 0;
    change->VoiLutParmList.push_back(entry);
    return entry;
}

VoiLutParam* TFORM_MAIN::GetManualWindowEntry(int32_t series, int32_t image, bool create)
{
    return ::GetManualWindowEntry(this, series, image, create);
}
