#include "HdoRegistry.h"

#include "ByteFingerprint.h"
#include "ZirivavApi.h"

#include <atomic>

namespace {

struct Registry {
    std::mutex Lock;
    std::unordered_map<HGLOBAL, std::shared_ptr<HdoEntry>> Entries;
};

Registry& registry()
{
    // Lives as long as the process: the library is never unloaded.
    static auto* r = new Registry();
    return *r;
}

uint64_t nextGeneration()
{
    static std::atomic<uint64_t> generation{0};
    return ++generation;
}

uint64_t hashBytes(const uint8_t* data, size_t begin, size_t end)
{
    if (end <= begin)
        return 0;
    return ByteFingerprint(data + begin, end - begin);
}

bool pixelRegionKnown(const DicomObject& object)
{
    return object.Scan().HasPixelData && !object.Inflated();
}

// The bytes outside the pixel data value, as the last scan located them.
uint64_t headerHash(const DicomObject* object, const LockedBlock& block)
{
    const size_t size = block.Size();
    if (object == nullptr || !pixelRegionKnown(*object))
        return hashBytes(block.Data(), 0, size);
    const DicomByteScan& scan = object->Scan();
    const size_t pixelBegin = std::min(scan.PixelValueOffset, size);
    const size_t pixelEnd = std::min(std::max(scan.PixelEnd, pixelBegin), size);
    const uint64_t head = hashBytes(block.Data(), 0, pixelBegin);
    const uint64_t tail = hashBytes(block.Data(), pixelEnd, size);
    return head ^ (tail * 0x9E3779B97F4A7C15ull) ^ (uint64_t(pixelBegin) << 1);
}

uint64_t pixelHash(const DicomObject& object, const LockedBlock& block)
{
    if (!pixelRegionKnown(object))
        return 0;
    const DicomByteScan& scan = object.Scan();
    const size_t size = block.Size();
    const size_t pixelBegin = std::min(scan.PixelValueOffset, size);
    const size_t pixelEnd = std::min(std::max(scan.PixelEnd, pixelBegin), size);
    return hashBytes(block.Data(), pixelBegin, pixelEnd);
}

} // namespace

std::recursive_mutex& LibraryMutex()
{
    static auto* mutex = new std::recursive_mutex();
    return *mutex;
}

LockedBlock::LockedBlock(HGLOBAL handle)
{
    if (!IsObjectHandle(handle))
        return;
    const void* data = GlobalLockForReading(handle);
    if (data == nullptr)
        return;
    handle_ = handle;
    data_ = static_cast<const uint8_t*>(data);
    size_ = GlobalSize(handle);
}

LockedBlock::~LockedBlock()
{
    if (handle_ != nullptr)
        GlobalUnlockForReading(handle_);
}

bool LockedBlock::Unwritten(uint64_t stamp) const
{
    return handle_ != nullptr && stamp != 0 && GlobalUnwritten(handle_, stamp);
}

uint64_t LockedBlock::WriteStamp() const
{
    return handle_ != nullptr ? GlobalWriteStamp(handle_) : 0;
}

HandleLock::HandleLock(HGLOBAL handle)
{
    if (!IsObjectHandle(handle))
        return;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> guard(r.Lock);
        auto& slot = r.Entries[handle];
        if (!slot)
            slot = std::make_shared<HdoEntry>();
        entry_ = slot;
    }
    lock_ = std::unique_lock<std::recursive_mutex>(entry_->Lock);
}

bool IsObjectHandle(HGLOBAL handle)
{
    return !IsGlobalMarker(handle);
}

void RefreshEntry(HdoEntry& entry, const LockedBlock& block)
{
    if (!block.Valid())
        return;
    // The stamp is taken before the bytes are read: a write after it moves it on.
    const uint64_t stamp = block.WriteStamp();
    if (entry.Object && entry.Size == block.Size() && block.Unwritten(entry.HeaderStamp))
        return;
    if (entry.Object && entry.Size == block.Size() && entry.HeaderHash == headerHash(entry.Object.get(), block)) {
        entry.HeaderStamp = stamp;
        return;
    }

    // New, resized or changed bytes: parse again. Binary copies stay, so
    // addresses handed out earlier remain valid until the handle is freed.
    entry.Object = std::make_unique<DicomObject>(block.Data(), block.Size());
    entry.Size = block.Size();
    entry.HeaderHash = headerHash(entry.Object.get(), block);
    // The pixels are fingerprinted when a call first uses them: reading a
    // header (a whole series is read so) never pays for it.
    entry.PixelHash = 0;
    entry.PixelHashKnown = false;
    entry.HeaderStamp = stamp;
    entry.PixelStamp = 0;
    entry.Generation = nextGeneration();
}

void RefreshPixels(HdoEntry& entry, const LockedBlock& block)
{
    if (!entry.Object)
        return;
    const uint64_t stamp = block.WriteStamp();
    if (entry.PixelHashKnown && block.Unwritten(entry.PixelStamp))
        return;
    const uint64_t hash = pixelHash(*entry.Object, block);
    entry.PixelStamp = stamp;
    if (!entry.PixelHashKnown || hash != entry.PixelHash) {
        entry.PixelHash = hash;
        entry.PixelHashKnown = true;
        entry.Generation = nextGeneration();
    }
}

void DropEntry(HGLOBAL handle)
{
    Registry& r = registry();
    std::shared_ptr<HdoEntry> dropped;
    {
        std::lock_guard<std::mutex> guard(r.Lock);
        const auto found = r.Entries.find(handle);
        if (found == r.Entries.end())
            return;
        dropped = std::move(found->second);
        r.Entries.erase(found);
    }
    // The parse goes outside the registry's lock (or with its last holder).
}

ObjectAccess::ObjectAccess(HGLOBAL handle)
    : handle_(handle),
      block_(handle)
{
    if (!IsObjectHandle(handle) || !block_.Valid() || handle_.Entry() == nullptr) {
        status_ = ZV_ERR_NO_OBJECT;
        return;
    }
    entry_ = handle_.Entry();
    RefreshEntry(*entry_, block_);
    if (!entry_->Object || !entry_->Object->Readable())
        status_ = ZV_ERR_NOT_DICOM;
}
