// Finding an object already decoded for a file, so that one file is not
// read twice: in the decoded-object cache or among the loaded images.

#include "TNEWDATAFORM.h"

#include "GlobalMemory.h"
#include "QVLog.h"
#include "TDataMan.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

HGLOBAL TNEWDATAFORM::FindDecodedObject(const TQVString& fileName, bool share)
{
    if (fileName.empty() || DataMan == nullptr)
        return nullptr;

    if (share) {
        // The caller only asks whether an object exists, so the cache keeps
        // its entry. With the memory extension an entry is a copy in pages
        // that a lookup uses up: the block it gives is put back as pages and
        // freed, and the answer is the marker of an object in pages.
        HGLOBAL cached = getHDOfromCache(fileName, false);
        if (IsRealHdo(cached)) {
            if (!DataMan->IsMemoryExtensionOn())
                return cached;
            addtoHDOCache(fileName, cached, 0, 0);
            GlobalFree(cached);
            return HdoMarker(HDO_OUTSOURCED);
        }
    } else {
        HGLOBAL cached = getHDOfromCache(fileName, true);
        if (cached != nullptr && !IsHdo(cached, HDO_FAILED))
            return cached;
    }

    // A copy of the key list: cloning and moving out change the store.
    // Every image of every slot would be looked at, once per image loaded:
    // the store's name index says first whether any record holds the name.
    const std::string_view wanted(fileName);
    if (!DataMan->FileNames().Holds(wanted))
        return nullptr;
    std::vector<int64_t> keys;
    for (const auto& [key, record] : DataMan->GetDATATable())
        if (record && record->Name() == wanted)
            keys.push_back(key);

    for (const int64_t key : keys) {
        const int32_t series = TDataMan::SeriesFromKey(key);
        const int32_t image = TDataMan::ImageFromKey(key);
        const HGLOBAL entry = DataMan->PeekHDO(series, image);
        if (entry == nullptr)
            continue;
        if (share)
            return entry;
        HGLOBAL clone = cloneHDO(DataMan->GetHDO(series, image));
        DataMan->OutsourceImage(series, image, 0);
        return clone;
    }
    return nullptr;
}
