// The memory extension: an image's object is copied into pages that are not
// mapped while it is out, its block is freed and its entry becomes -2; the
// first access copies it back into a new block.

#include "TDataMan.h"

#include "OutputDebugString.h"
#include "QVLog.h"

#include <algorithm>
#include <cstring>

namespace {

// Each failure of a move writes its ERROR line, then its debugger text.
void outsourceError(const char* logText, const char* debugText)
{
    QV_LOG(QV_LOG_ERROR, logText);
    OutputDebugStringA(debugText);
}

} // namespace

// Copies first and frees afterwards: until the pages hold the whole object nothing about the image
// changes, so a failed copy leaves its handle in use. The finished record is then kept in
// m_outsourced under the key of frame 0, where RestoreImage looks for it.
void TDataMan::OutsourceImage(int32_t series, int32_t image, int32_t frame)
{
    QV_LOG(QV_LOG_TRACE, "RAM outsource (serie: " << series << " image:" << image << " frame:" << frame << ")");
    if (!IsMemoryExtensionOn() || frame != 0)
        return;
    // PeekHDO can hand back the moved-out marker itself, so an image that is already out is
    // recognised here instead of being brought back.
    const HGLOBAL handle = PeekHDO(series, image);
    if (!IsRealHdo(handle)) {
        OutputDebugStringA("Outsource Error:  no hDO or already outsourced");
        return;
    }
    auto params = std::make_unique<OutSourceParams>();
    if (!CopyToPhysicalPages(handle, params.get()))
        return;
    if (m_entries != nullptr && m_entries->P_FreeOffisDataset != nullptr)
        m_entries->P_FreeOffisDataset(handle);
    SetHDO(series, image, HdoMarker(HDO_OUTSOURCED), true);
    // The lookup creates an empty slot when the key is new. A record left from an earlier move has
    // its pages released before it is overwritten, because it holds the page array needed to give
    // them back.
    std::unique_ptr<OutSourceParams>& slot = m_outsourced[FrameKey(series, image, 0)];
    if (slot)
        ReleasePhysicalPages(slot.get());
    slot = std::move(params);
}

// Takes pages, maps them into a temporary address window, copies the block and closes the window
// again. params is cleared at the start and filled just before the successful return, so after a
// failure it describes no pages.
bool TDataMan::CopyToPhysicalPages(HGLOBAL handle, OutSourceParams* params)
{
    QV_LOG(QV_LOG_TRACE, "RAM outsource (handle: " << static_cast<void*>(handle) << ")");
    if (params == nullptr)
        return false;
    *params = OutSourceParams{};
    const size_t size = GlobalSize(handle);
    if (size == 0) {
        outsourceError("Outsource Error: SizeOutsourced==0", "Outsource Error:  HDO size==0 ");
        return false;
    }
    const size_t requested = PagesFor(size);
    void* pageArray = MakePageArray(MemoryMap, requested);
    // AllocateUserPhysicalPages can lower pageCount to the number it really got, so requested
    // keeps the length the array was made with.
    size_t pageCount = requested;
    if (pageArray == nullptr || !AllocateUserPhysicalPages(MemoryMap, pageCount, pageArray)) {
        outsourceError("Outsource Error: AllocateUserPhysicalPages", "Outsource Error:  AllocateUserPhysicalPages ");
        if (pageArray != nullptr)
            FreePageArray(MemoryMap, pageArray, requested);
        return false;
    }
    // The allocation can succeed with fewer pages than asked for, and those could not hold the
    // whole object.
    if (pageCount < requested) {
        outsourceError("Outsource Error: Too less pages", "Outsource Error:  Too less pages ");
        FreePageArray(MemoryMap, pageArray, requested);
        return false;
    }
    void* address = VirtualAllocReserve(MemoryMap, size);
    if (address == nullptr) {
        outsourceError("Outsource Error: VirtualAlloc", "Outsource Error:  VirtualAlloc ");
        FreePageArray(MemoryMap, pageArray, requested);
        return false;
    }
    if (!MapUserPhysicalPages(MemoryMap, address, pageCount, pageArray)) {
        outsourceError("Outsource Error: MapUserPhysicalPages", "Outsource Error:  MapUserPhysicalPages ");
        VirtualFreeRelease(MemoryMap, address, size);
        FreePageArray(MemoryMap, pageArray, requested);
        return false;
    }
    const void* source = GlobalLock(handle);
    std::memcpy(address, source, size);
    GlobalUnlock(handle);
    // Null in place of the page array unmaps the window; the pages keep their contents until they
    // are freed.
    if (!MapUserPhysicalPages(MemoryMap, address, pageCount, nullptr)) {
        outsourceError("Outsource Error: MapUserPhysicalPages (unmap)", "Outsource Error:  MapUserPhysicalPages (unmap)");
        VirtualFreeRelease(MemoryMap, address, size);
        FreePageArray(MemoryMap, pageArray, requested);
        return false;
    }
    if (!VirtualFreeRelease(MemoryMap, address, size)) {
        outsourceError("Outsource Error: VirtualFree", "Outsource Error:  VirtualFree ");
        FreePageArray(MemoryMap, pageArray, requested);
        return false;
    }
    // The pages stay with the process, unmapped; the record describes them.
    params->Address = nullptr;
    // The size of the block as GlobalSize gave it, not a total of whole pages; the restore
    // allocates and copies this many bytes.
    params->ByteSize = size;
    params->PageCount = pageCount;
    params->PageArray = pageArray;
    return true;
}

// Gives the new handle, or null when the image has no record, the frame is not 0 or the copy back
// failed. On success the record, emptied by CopyFromPhysicalPages, leaves the map before the entry
// receives the handle.
HGLOBAL TDataMan::RestoreImage(int32_t series, int32_t image, int32_t frame)
{
    QV_LOG(QV_LOG_TRACE, "RAM restore (serie: " << series << " image:" << image << " frame:" << frame << ")");
    const auto it = m_outsourced.find(FrameKey(series, image, frame));
    if (it == m_outsourced.end() || !it->second || frame != 0)
        return nullptr;
    HGLOBAL handle = nullptr;
    if (!CopyFromPhysicalPages(it->second.get(), handle))
        return nullptr;   // the entry stays -2 and the record stays: a later access tries again
    std::unique_ptr<OutSourceParams> done = std::move(it->second);
    m_outsourced.erase(it);
    SetHDO(series, image, handle, true);
    return handle;
}

// Maps the pages into a new window, copies them into a new global block and gives the pages back
// last. Until FreeUserPhysicalPages has succeeded, each failure leaves the page array, page count
// and byte size in the record as they were, and handle stays null.
bool TDataMan::CopyFromPhysicalPages(OutSourceParams* params, HGLOBAL& handle)
{
    QV_LOG(QV_LOG_TRACE, "RAM restore (handle: " << static_cast<void*>(params) << ")");
    handle = nullptr;
    if (params == nullptr || params->PageArray == nullptr || params->PageCount == 0 || params->ByteSize == 0) {
        QV_LOG(QV_LOG_ERROR, "Restore Error: no pages");
        return false;
    }
    const size_t size = params->ByteSize;
    void* address = VirtualAllocReserve(MemoryMap, size);
    if (address == nullptr) {
        QV_LOG(QV_LOG_ERROR, "Restore Error: VirtualAlloc");
        return false;
    }
    params->Address = address;
    // For the failures that happen while the window is still reserved. Address is set just for
    // that time, so it is cleared together with the window.
    auto releaseWindow = [&] {
        VirtualFreeRelease(MemoryMap, address, size);
        params->Address = nullptr;
    };
    if (!MapUserPhysicalPages(MemoryMap, address, params->PageCount, params->PageArray)) {
        QV_LOG(QV_LOG_ERROR, "Restore Error: MapUserPhysicalPages");
        releaseWindow();
        return false;
    }
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (block == nullptr) {
        QV_LOG(QV_LOG_ERROR, "Restore Error: GlobalAlloc failed");
        // The pages are taken out of the window before it is released. They stay allocated, and
        // the record still describes them for the next attempt.
        MapUserPhysicalPages(MemoryMap, address, params->PageCount, nullptr);
        releaseWindow();
        return false;
    }
    void* target = GlobalLock(block);
    std::memcpy(target, address, size);
    GlobalUnlock(block);
    if (!MapUserPhysicalPages(MemoryMap, address, params->PageCount, nullptr)) {
        QV_LOG(QV_LOG_ERROR, "Restore Error: MapUserPhysicalPages (unmap)");
        // The pages still hold the object and the entry stays -2, so the new block would be a
        // second copy that nobody owns.
        GlobalFree(block);
        releaseWindow();
        return false;
    }
    if (!VirtualFreeRelease(MemoryMap, address, size)) {
        QV_LOG(QV_LOG_ERROR, "Restore Error: VirtualFree");
        GlobalFree(block);
        // releaseWindow would repeat the release that has just failed, so here the address alone
        // is cleared.
        params->Address = nullptr;
        return false;
    }
    params->Address = nullptr;
    if (!FreeUserPhysicalPages(MemoryMap, params->PageCount, params->PageArray)) {
        // The pages are still whole: the record can be restored later.
        QV_LOG(QV_LOG_ERROR, "Restore Error: FreeUserPhysicalPages");
        GlobalFree(block);
        return false;
    }
    // From here the new block is the object's only copy, so it is kept even
    // when the page array cannot be removed.
    if (!FreePageArray(MemoryMap, params->PageArray, params->PageCount))
        QV_LOG(QV_LOG_ERROR, "Restore Error: HeapFree");
    // An emptied record is refused at the top of this method and ignored by ReleasePhysicalPages,
    // so the same pages are not given back twice.
    params->PageArray = nullptr;
    params->PageCount = 0;
    params->ByteSize = 0;
    handle = block;
    return true;
}

// Gives up the stored copy without restoring it, for records that are replaced or whose image is
// unloaded. The record is empty afterwards, so a second call does nothing.
void TDataMan::ReleasePhysicalPages(OutSourceParams* params)
{
    if (params == nullptr || params->PageArray == nullptr)
        return;
    if (!FreePageArray(MemoryMap, params->PageArray, params->PageCount))
        QV_LOG(QV_LOG_ERROR, "Release Error: pages of " << static_cast<void*>(params) << " not given back");
    *params = OutSourceParams{};
}

void TDataMan::checkForOutsourcing()
{
    QV_LOG(QV_LOG_TRACE, "checkForOutsourcing");
    if (!IsMemoryExtensionOn())
        return;
    for (int32_t slot = 0; slot < MAX_SERIES; ++slot) {
        if (!IsSeriesLoaded(slot) || IsReconstructionSource(slot))
            continue;
        // Bounds the walk by MAX_IMAGE_NUMBER even when the series reports more images. The walk
        // starts at 1, so the records of image 0 are not moved.
        const int32_t count = std::min(HasSerieBilder(slot)->ImageCount, MAX_IMAGE_NUMBER);
        for (int32_t image = 1; image <= count; ++image) {
            const HGLOBAL handle = PeekHDO(slot, image);
            const DataChange* change = HasDataChange(slot, image);
            // Multi-frame images are never moved.
            if (handle == nullptr || IsHdo(handle, HDO_OUTSOURCED) || change == nullptr || change->FrameCount != 1)
                continue;
            // A move that fails leaves this image as it was, and the walk goes on with the next
            // one.
            OutsourceImage(slot, image, 0);
        }
    }
}
