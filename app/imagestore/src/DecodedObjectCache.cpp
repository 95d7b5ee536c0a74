/*
 * Keeps decoded objects under their file name after the image they came from has let go of them,
 * and gives back library objects stored per image. With the memory extension off an entry takes
 * over the image's handle; with it on the entry holds a copy in pages and the image is left alone.
 * Both kinds end in the same release routine unless a caller takes the object out first. Pages,
 * handles and library functions are all reached through the one store, so the store must outlive
 * the cache.
 */
#include "DecodedObjectCache.h"

#include "QVLog.h"

#include <cstring>

DecodedObjectCache::DecodedObjectCache(TDataMan& store) : m_store(store) {}

DecodedObjectCache::~DecodedObjectCache()
{
    for (auto& [name, entry] : m_entries)
        freeEntry(entry);
}

void DecodedObjectCache::freeEntry(Entry& entry)
{
    // The store gets the pages back before the structure describing them is destroyed; the other
    // way round nothing would be left to tell it which pages to release.
    if (entry.Pages) {
        m_store.ReleasePhysicalPages(entry.Pages.get());
        entry.Pages.reset();
    }
    // Null and marker handles are passed over. For a real one the library's dataset goes first,
    // because that call still needs the handle; the block itself is freed even when no library is
    // loaded.
    if (IsRealHdo(entry.Handle)) {
        const TImagingEntries* lib = m_store.ImagingEntries();
        if (lib != nullptr && lib->P_FreeOffisDataset != nullptr)
            lib->P_FreeOffisDataset(entry.Handle);
        GlobalFree(entry.Handle);
    }
    entry.Handle = nullptr;
}

void DecodedObjectCache::CheckIfWeCanCache(const std::vector<int32_t>& shownSlots)
{
    QV_LOG(QV_LOG_TRACE, "CheckIfWeCanCache");
    for (int32_t slot : shownSlots) {
        if (!m_store.IsSeriesLoaded(slot))
            continue;
        const HGLOBAL handle = m_store.GetHDO(slot, 1);
        // The file name inside the object's data becomes the key, so a slot without data cannot be
        // cached.
        const tagDATA* data = m_store.GetDATA(slot, 1);
        if (data != nullptr)
            addtoHDOCache(TQVString(std::string(data->Name())), handle, 1, slot);
    }
}

void DecodedObjectCache::addtoHDOCache(const TQVString& fileName, HGLOBAL handle, int32_t image, int32_t series)
{
    if (!CacheMammos || !CacheMammos())
        return;
    QV_LOG(QV_LOG_TRACE, "addtoHDOCache check (file:" << fileName << ", handle:" << static_cast<void*>(handle) << ")");
    // A refused object stays with its image. With 12 entries held one more is added, with 13 none;
    // a name already present keeps its first entry, whose handle would otherwise be overwritten
    // and lost.
    if (!IsRealHdo(handle) || m_entries.size() >= MAX_ENTRIES || m_entries.count(fileName) != 0)
        return;
    QV_LOG(QV_LOG_TRACE, "addtoHDOCache add (file:" << fileName << ", handle:" << static_cast<void*>(handle) << ")");
    if (m_store.IsMemoryExtensionOn()) {
        // The map is touched only after the copy succeeded, so a failed copy leaves no empty entry
        // behind.
        auto pages = std::make_unique<OutSourceParams>();
        if (m_store.CopyToPhysicalPages(handle, pages.get()))
            m_entries[fileName].Pages = std::move(pages);
        return;   // the image keeps its handle
    }
    // The entry owns the handle from here on, and the image's reference is cleared next so that
    // the two do not both free it.
    m_entries[fileName].Handle = handle;
    m_store.SetHDO(series, image, nullptr, false);
}

HGLOBAL DecodedObjectCache::getHDOfromCache(const TQVString& fileName, bool erase)
{
    QV_LOG(QV_LOG_TRACE, "getHDOfromCache (file: " << fileName << ")");
    const auto it = m_entries.find(fileName);
    if (it == m_entries.end())
        return nullptr;
    Entry& entry = it->second;
    if (entry.Pages) {
        QV_LOG(QV_LOG_TRACE, "getHDOfromCache (found hdo: " << static_cast<void*>(entry.Pages.get()) << ")");
        HGLOBAL block = nullptr;
        const bool copied = m_store.CopyFromPhysicalPages(entry.Pages.get(), block);
        // A copy gives its pages back, so the entry is used up; a failed copy
        // keeps its pages, which go when the entry is erased.
        if (copied || erase) {
            freeEntry(entry);
            m_entries.erase(it);
            QV_LOG(QV_LOG_TRACE, "getHDOfromCache erase (file: " << fileName << ")");
        }
        return copied ? block : nullptr;
    }
    const HGLOBAL handle = entry.Handle;
    QV_LOG(QV_LOG_TRACE, "getHDOfromCache (found hdo: " << static_cast<void*>(handle) << ")");
    // Only the entry goes, without freeEntry, since the handle now belongs to the caller. Without
    // erase the cache stays the owner and the caller must not free what it gets.
    if (erase) {
        m_entries.erase(it);
        QV_LOG(QV_LOG_TRACE, "getHDOfromCache erase (file: " << fileName << ")");
    }
    return handle;
}

void DecodedObjectCache::clearHDOCache()
{
    QV_LOG(QV_LOG_TRACE, "clearHDOCache");
    // Clearing the map alone would drop the raw handles without freeing them.
    for (auto& [name, entry] : m_entries)
        freeEntry(entry);
    m_entries.clear();
}

HGLOBAL DecodedObjectCache::cloneHDO(HGLOBAL handle)
{
    QV_LOG(QV_LOG_TRACE, "cloneHDO (handle:" << static_cast<void*>(handle) << ")");
    if (!IsRealHdo(handle))
        return nullptr;
    const size_t size = GlobalSize(handle);
    const void* source = GlobalLock(handle);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    // A block of another size than requested counts as a failure too, so a clone reports the same
    // GlobalSize as its source.
    if (block != nullptr && GlobalSize(block) == size) {
        void* target = GlobalLock(block);
        if (size != 0)
            std::memcpy(target, source, size);
        GlobalUnlock(block);
        GlobalUnlock(handle);
        return block;
    }
    QV_LOG(QV_LOG_ERROR, "cloneHDO - can't allocate memory (size: " << size << ")");
    if (block != nullptr)
        GlobalFree(block);
    GlobalUnlock(handle);
    return nullptr;
}

void FreeCachedDicomObjects(TDataMan& store, bool keepDataset, bool keepImage)
{
    // The sweep comes before the early return, so it runs even when both flags keep everything.
    store.checkForOutsourcing();
    if (keepDataset && keepImage)
        return;
    const TImagingEntries* lib = store.ImagingEntries();
    for (int32_t slot = 0; slot < MAX_SERIES - 1; ++slot) {
        const SerieBilder* series = store.HasSerieBilder(slot);
        if (series == nullptr)
            continue;
        for (int32_t image = 1; image <= series->ImageCount && image <= MAX_IMAGE_NUMBER; ++image) {
            DataChange* change = store.HasDataChange(slot, image);
            if (change == nullptr)
                continue;
            // A kept file object that is also the displayed one stays, as deleting it would leave
            // DisplayFileFormat pointing at freed memory. Without the library the pointer stays
            // set, so a later call can still free the object.
            if (!keepDataset && change->KeptFileFormat != nullptr &&
                change->KeptFileFormat != change->DisplayFileFormat && lib != nullptr &&
                lib->P_DeleteFileFormat != nullptr) {
                lib->P_DeleteFileFormat(change->KeptFileFormat);
                change->KeptFileFormat = nullptr;
            }
            // The pointer is cleared after the deletion, so that another run does not delete the
            // same image twice.
            if (!keepImage && change->KeptImage != nullptr && lib != nullptr && lib->P_DeleteImage != nullptr) {
                lib->P_DeleteImage(change->KeptImage);
                change->KeptImage = nullptr;
            }
        }
    }
}
