// The loader's collaborators, the decoded-object cache and its lookup, and
// the small steps of a read that only change the image's records.

#include "SeriesLoader.h"

#include "CapitalizeText.h"
#include "DecodedObjectCache.h"
#include "GlobalMemory.h"
#include "QVLog.h"
#include "QVNumberText.h"
#include "TApplication.h"
#include "TDataMan.h"
#include "ValueTextParsers.h"
#include "WindowChoice.h"

#include <string>
#include <string_view>
#include <utility>

// Sets up the loader, keeps its decoded-object cache, finds objects already decoded for a file and
// adjusts an image's orientation records. The store is held as a reference to the caller's
// pointer, so it may be null at construction and is tested when it is used. The cache is made from
// that store on first need, and the cache methods reach it through cache(). FindDecodedObject asks
// this cache first and then searches the store's own images by file name.
SeriesLoader::SeriesLoader(TDataMan* const& store, const TImagingEntries& entries,
                           const SeriesLoadingSettings& settings, SeriesLoaderCalls calls)
    : Calls(std::move(calls)), m_store(store), m_entries(entries), m_settings(settings)
{
    // Filled in here only when the caller left it empty, so a replacement stays in force. The
    // lambda keeps this pointer, which fits a loader that cannot be copied.
    if (!Calls.ListSeries)
        Calls.ListSeries = [this](TItemData* item) { GetSeries(item); };
}

SeriesLoader::~SeriesLoader() = default;

// Logs the missing store under the caller's operation name and still returns null, so callers have
// to test the result.
TDataMan* SeriesLoader::store(const char* operation) const
{
    if (m_store == nullptr)
        QV_LOG(QV_LOG_ERROR, operation << ": no image store");
    return m_store;
}

// The handlers run inside this call and may change the loader's lists or release a slot, so state
// read before it has to be checked again afterwards. With neither a call nor an Application,
// nothing happens.
void SeriesLoader::processMessages() const
{
    if (Calls.ProcessMessages)
        Calls.ProcessMessages();
    else if (Application != nullptr)
        Application->ProcessMessages();
}

TQVString SeriesLoader::Capitalize(const TQVString& text)
{
    return CapitalizeText(text);
}

// ------------------------------------------------------------------ cache

DecodedObjectCache* SeriesLoader::cache(const char* operation)
{
    // The store is looked at only while no cache exists; once made, the cache is returned without
    // asking for the store again. A failed attempt leaves it unset, so a later call tries once
    // more.
    if (!m_hdoCache) {
        TDataMan* dataMan = store(operation);
        if (dataMan == nullptr)
            return nullptr;
        m_hdoCache = std::make_shared<DecodedObjectCache>(*dataMan);
        // The capture binds to the setting itself, not to a copy, so a change made while the
        // program runs shows at the next call.
        m_hdoCache->CacheMammos = [&cacheMammos = m_settings.CacheMammos] { return cacheMammos; };
    }
    return m_hdoCache.get();
}

void SeriesLoader::CheckIfWeCanCache(TElTreeItem*)
{
    DecodedObjectCache* objects = cache("CheckIfWeCanCache");
    if (objects == nullptr)
        return;
    // Without the viewer call, the cache is given an empty slot list.
    objects->CheckIfWeCanCache(Calls.ViewerSeriesSlots ? Calls.ViewerSeriesSlots(true) : std::vector<int32_t>{});
}

// The image comes before the series here, the reverse of RotateImageOrientation and of the store's
// calls.
void SeriesLoader::addtoHDOCache(const TQVString& fileName, HGLOBAL handle, int32_t image, int32_t series)
{
    if (DecodedObjectCache* objects = cache("addtoHDOCache"))
        objects->addtoHDOCache(fileName, handle, image, series);
}

HGLOBAL SeriesLoader::getHDOfromCache(const TQVString& fileName, bool erase)
{
    DecodedObjectCache* objects = cache("getHDOfromCache");
    return objects != nullptr ? objects->getHDOfromCache(fileName, erase) : nullptr;
}

void SeriesLoader::clearHDOCache()
{
    if (DecodedObjectCache* objects = cache("clearHDOCache"))
        objects->clearHDOCache();
}

HGLOBAL SeriesLoader::cloneHDO(HGLOBAL handle)
{
    return DecodedObjectCache::cloneHDO(handle);
}

void SeriesLoader::FreeCachedDicomObjects()
{
    // The leading :: reaches the free function; without it the name would find this member, which
    // takes no arguments.
    if (TDataMan* dataMan = store("FreeCachedDicomObjects"))
        ::FreeCachedDicomObjects(*dataMan, m_settings.KeepOffisDatasetinMemory, m_settings.KeepOffisImageinMemory);
}

HGLOBAL SeriesLoader::FindDecodedObject(const TQVString& fileName, bool share)
{
    if (fileName.empty() || m_store == nullptr)
        return nullptr;

    if (share) {
        // The caller only asks whether an object exists, so the cache keeps
        // its entry. With the memory extension an entry is a copy in pages
        // that a lookup uses up: the block it gives is put back as pages and
        // freed, and the answer is the marker of an object in pages.
        HGLOBAL cached = getHDOfromCache(fileName, false);
        // Anything but a real object falls through to the search among the loaded images.
        if (IsRealHdo(cached)) {
            if (!m_store->IsMemoryExtensionOn())
                return cached;
            addtoHDOCache(fileName, cached, 0, 0);
            GlobalFree(cached);
            return HdoMarker(HDO_OUTSOURCED);
        }
    } else {
        HGLOBAL cached = getHDOfromCache(fileName, true);
        // A failure marker is not accepted as an answer; the search goes on in the store.
        if (cached != nullptr && !IsHdo(cached, HDO_FAILED))
            return cached;
    }

    // A copy of the key list: cloning and moving out change the store.
    // Every image of every slot would be looked at, once per image loaded:
    // the store's name index says first whether any record holds the name.
    const std::string_view wanted(fileName);
    if (!m_store->FileNames().Holds(wanted))
        return nullptr;
    std::vector<int64_t> keys;
    for (const auto& [key, record] : m_store->GetDATATable())
        if (record && record->Name() == wanted)
            keys.push_back(key);

    for (const int64_t key : keys) {
        const int32_t series = TDataMan::SeriesFromKey(key);
        const int32_t image = TDataMan::ImageFromKey(key);
        const HGLOBAL entry = m_store->PeekHDO(series, image);
        // A record of the right name without an object is passed over, so another image of the
        // same file can still answer. The first key that has one ends the search.
        if (entry == nullptr)
            continue;
        if (share)
            return entry;
        // The clone is taken before OutsourceImage moves the store's own object out.
        HGLOBAL clone = cloneHDO(m_store->GetHDO(series, image));
        m_store->OutsourceImage(series, image, 0);
        return clone;
    }
    return nullptr;
}

// -------------------------------------------------------- orientation steps

float SeriesLoader::ParsePixelSpacing(const TQVString& text)
{
    const size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return 0.0f;
    // The early return above guarantees a character that is not blank, so the search from the end
    // finds one too and the length is at least 1.
    const TQVString trimmed = text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
    size_t end = trimmed.size();
    // Cuts the text at the first separator, so the first of several values counts: "0.5\0.7" has
    // its backslash at index 3 and leaves "0.5". The last character is not examined, and without a
    // separator the whole text is used.
    for (size_t p = 0; p + 1 < trimmed.size(); ++p) {
        const char c = trimmed[p];
        if (c == '\\' || c == '/' || c == ' ') {
            end = p;
            break;
        }
    }
    const TQVString value = CommaToDot(TQVString(trimmed.substr(0, end)));
    bool rangeError = false;
    const double number = qvnum::strtodC(value.c_str(), rangeError);
    // A number out of range gives 0, the same result as a blank text.
    return rangeError ? 0.0f : static_cast<float>(number);
}

void SeriesLoader::RotateImageOrientation(int32_t series, int32_t image, int32_t degrees, bool mirror)
{
    if (m_store == nullptr)
        return;
    DataChange* change = m_store->HasDataChange(series, image);
    if (change == nullptr)
        return;
    int16_t* s = change->Orientation;   // slots 1..8
    // The slots are refilled from this copy, since writing in place would overwrite values that
    // later slots still need.
    const int16_t old[9] = {s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8]};
    // The old slot that moves into slot 1..8.
    static constexpr int Turn90[9] = {0, 7, 8, 1, 2, 3, 4, 5, 6};
    static constexpr int Turn180[9] = {0, 5, 6, 7, 8, 1, 2, 3, 4};
    static constexpr int Turn270[9] = {0, 3, 4, 5, 6, 7, 8, 1, 2};
    const int* order = nullptr;
    bool quarterTurn = false;
    // Opposite signs name the same turn, so -270 shares the 90 table. With 1 to 8 in slots 1 to 8,
    // it gives 7, 8, 1, 2, 3, 4, 5, 6: every value moves two slots on. Other angles, 0 included,
    // leave order null and the slots unturned.
    if (degrees == 90 || degrees == -270) {
        order = Turn90;
        quarterTurn = true;
    } else if (degrees == 180 || degrees == -180) {
        order = Turn180;
    } else if (degrees == 270 || degrees == -90) {
        order = Turn270;
        quarterTurn = true;
    }
    if (order != nullptr)
        for (int slot = 1; slot <= 8; ++slot)
            s[slot] = old[order[slot]];
    if (mirror) {
        // Swaps slots 1 and 7, 2 and 6, 3 and 5; 4 and 8 stay. It works on the turned slots, and
        // the order matters: 1 to 8 turned by 90 and then mirrored gives 5, 4, 3, 2, 1, 8, 7, 6,
        // while mirroring first would give 1, 8, 7, 6, 5, 4, 3, 2.
        static constexpr int Mirror[9] = {0, 7, 6, 5, 4, 3, 2, 1, 8};
        const int16_t turned[9] = {s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8]};
        for (int slot = 1; slot <= 8; ++slot)
            s[slot] = turned[Mirror[slot]];
    }
    // A quarter turn makes a display of 512 by 256 one of 256 by 512; a half turn or a mirror
    // alone keeps the sizes.
    if (quarterTurn) {
        tagData* header = m_store->GetDataStruct(series, image);
        std::swap(header->DisplayWidth, header->DisplayHeight);
    }
}

// ------------------------------------------------------------ window choice

void SeriesLoader::SelectInitialWindow(int32_t series, int32_t image)
{
    ::SelectInitialWindow(m_store, series, image);
}

// Passes the store pointer on as it is, null included, without the test or log entry that store()
// would add.
void SeriesLoader::SelectWindowLikeFirstImage(int32_t series, int32_t image)
{
    ::SelectWindowLikeFirstImage(m_store, series, image);
}

void SeriesLoader::SwapToshibaPixelData(int32_t series, int32_t image)
{
    ::SwapToshibaPixelData(m_store, m_entries, series, image);
}
