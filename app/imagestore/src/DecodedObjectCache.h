#pragma once
// The decoded-object cache: before a mammography set replaces the series on
// the screen, the objects (HDOs) of the first image of every shown series are
// kept here by file name, so that loading the set can take an object instead
// of reading its file again. Opening an ordinary study empties it.
//
// An entry holds either the object itself (memory extension off: the cache
// owns the handle, taken away from the image) or a copy of it in pages
// outside the address space (memory extension on: the image keeps its
// handle). Whoever takes an entry out owns what it gets.

#include "TDataMan.h"
#include "TQVString.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class DecodedObjectCache
{
public:
    static constexpr size_t MAX_ENTRIES = 13;   // an entry is added while 12 or fewer are held

    explicit DecodedObjectCache(TDataMan& store);
    // Frees whatever is still held.
    ~DecodedObjectCache();

    DecodedObjectCache(const DecodedObjectCache&) = delete;
    DecodedObjectCache& operator=(const DecodedObjectCache&) = delete;

    // Offers image 1 of each of the given slots (the series shown in the
    // visible viewer windows) to the cache; slots that are not loaded are
    // skipped.
    void CheckIfWeCanCache(const std::vector<int32_t>& shownSlots);
    void addtoHDOCache(const TQVString& fileName, HGLOBAL handle, int32_t image, int32_t series);
    // The object of a file, or null. With erase the entry is removed and the
    // object belongs to the caller. A copy in pages is consumed by taking it,
    // so such an entry is removed whatever erase says.
    HGLOBAL getHDOfromCache(const TQVString& fileName, bool erase);
    void clearHDOCache();
    // A new block with the same bytes as the handle; null for null or a marker
    // (a moved-out object must be brought back first) and when no memory is
    // left.
    static HGLOBAL cloneHDO(HGLOBAL handle);

    size_t Count() const { return m_entries.size(); }

    // [Misc] CacheMammos: 0 means nothing is ever added.
    std::function<bool()> CacheMammos;

private:
    struct Entry
    {
        HGLOBAL Handle = nullptr;                // the object, owned by the cache
        std::unique_ptr<OutSourceParams> Pages;  // or a copy of it in pages
    };

    void freeEntry(Entry& entry);

    TDataMan& m_store;
    std::map<TQVString, Entry> m_entries;
};

// After display bitmaps are built: runs the memory-extension sweep, then gives
// the imaging library back the file objects and decoded images it keeps per
// image, except what [Misc] KeepOffisDatasetinMemory and
// KeepOffisImageinMemory keep.
void FreeCachedDicomObjects(TDataMan& store, bool keepDataset, bool keepImage);
