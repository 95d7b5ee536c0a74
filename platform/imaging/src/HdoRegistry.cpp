#include "HdoRegistry.h"

#include "ByteFingerprint.h"
#include "ZirivavApi.h"

namespace {

std::unordered_map<HGLOBAL, std::unique_ptr<HdoEntry>>& entries()
{
    // Lives as long as the process: the library is never unloaded.
    static auto* map = new std::unordered_map<HGLOBAL, std::unique_ptr<HdoEntry>>();
    return *map;
}

uint64_t nextGeneration()
{
    static uint64_t generation = 0;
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
    void* data = GlobalLock(handle);
    if (data == nullptr)
        return;
    handle_ = handle;
    data_ = static_cast<const uint8_t*>(data);
    size_ = GlobalSize(handle);
}

LockedBlock::~LockedBlock()
{
    if (handle_ != nullptr)
        GlobalUnlock(handle_);
}

bool IsObjectHandle(HGLOBAL handle)
{
    return !IsGlobalMarker(handle);
}

HdoEntry* RefreshEntry(HGLOBAL handle, const LockedBlock& block)
{
    if (!block.Valid())
        return nullptr;
    auto& map = entries();
    auto& slot = map[handle];
    if (!slot)
        slot = std::make_unique<HdoEntry>();
    HdoEntry& entry = *slot;
    if (entry.Object && entry.Size == block.Size() && entry.HeaderHash == headerHash(entry.Object.get(), block))
        return &entry;

    // New, resized or changed bytes: parse again. Binary copies stay, so
    // addresses handed out earlier remain valid until the handle is freed.
    entry.Object = std::make_unique<DicomObject>(block.Data(), block.Size());
    entry.Size = block.Size();
    entry.HeaderHash = headerHash(entry.Object.get(), block);
    // The pixels are fingerprinted when a call first uses them: reading a
    // header (a whole series is read so) never pays for it.
    entry.PixelHash = 0;
    entry.PixelHashKnown = false;
    entry.Generation = nextGeneration();
    return &entry;
}

void RefreshPixels(HdoEntry& entry, const LockedBlock& block)
{
    if (!entry.Object)
        return;
    const uint64_t hash = pixelHash(*entry.Object, block);
    if (!entry.PixelHashKnown || hash != entry.PixelHash) {
        entry.PixelHash = hash;
        entry.PixelHashKnown = true;
        entry.Generation = nextGeneration();
    }
}

void DropEntry(HGLOBAL handle)
{
    entries().erase(handle);
}

ObjectAccess::ObjectAccess(HGLOBAL handle)
    : lock_(LibraryMutex()),
      block_(handle)
{
    if (!IsObjectHandle(handle) || !block_.Valid()) {
        status_ = ZV_ERR_NO_OBJECT;
        return;
    }
    entry_ = RefreshEntry(handle, block_);
    if (entry_ == nullptr || !entry_->Object || !entry_->Object->Readable())
        status_ = ZV_ERR_NOT_DICOM;
}
