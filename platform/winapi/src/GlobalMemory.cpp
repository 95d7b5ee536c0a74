#include "GlobalMemory.h"

#include "WinError.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

struct GlobalMemoryBlock
{
    // Recognises a block among other pointers handed in by mistake.
    static constexpr uint32_t kMagic = 0x51564742; // "QVGB"

    uint32_t magic = kMagic;
    uint32_t lockCount = 0;
    size_t size = 0;
    unsigned char* data = nullptr;
};

namespace {

bool usable(HGLOBAL handle)
{
    if (IsGlobalMarker(handle) || handle->magic != GlobalMemoryBlock::kMagic) {
        SetLastErrorFromErrno(EINVAL);
        return false;
    }
    return true;
}

} // namespace

extern "C" {

bool IsGlobalMarker(HGLOBAL handle)
{
    const intptr_t value = reinterpret_cast<intptr_t>(handle);
    return value == 0 || value == -1 || value == -2 || value == -4;
}

HGLOBAL GlobalAlloc(uint32_t flags, size_t bytes)
{
    // One byte at least, so that a lock of an empty block gives an address.
    unsigned char* data = static_cast<unsigned char*>(
        (flags & GMEM_ZEROINIT) != 0 ? std::calloc(bytes == 0 ? 1 : bytes, 1) : std::malloc(bytes == 0 ? 1 : bytes));
    if (data == nullptr) {
        SetLastErrorFromErrno(ENOMEM);
        return nullptr;
    }
    HGLOBAL block = new (std::nothrow) GlobalMemoryBlock;
    if (block == nullptr) {
        std::free(data);
        SetLastErrorFromErrno(ENOMEM);
        return nullptr;
    }
    block->size = bytes;
    block->data = data;
    return block;
}

HGLOBAL GlobalReAlloc(HGLOBAL handle, size_t bytes, uint32_t flags)
{
    if (!usable(handle))
        return nullptr;
    if (handle->lockCount > 0) {
        SetLastErrorFromErrno(EBUSY);
        return nullptr;
    }
    unsigned char* data = static_cast<unsigned char*>(std::realloc(handle->data, bytes == 0 ? 1 : bytes));
    if (data == nullptr) {
        SetLastErrorFromErrno(ENOMEM);
        return nullptr;
    }
    if ((flags & GMEM_ZEROINIT) != 0 && bytes > handle->size)
        std::memset(data + handle->size, 0, bytes - handle->size);
    handle->data = data;
    handle->size = bytes;
    return handle;
}

void* GlobalLock(HGLOBAL handle)
{
    if (!usable(handle))
        return nullptr;
    ++handle->lockCount;
    return handle->data;
}

bool GlobalUnlock(HGLOBAL handle)
{
    if (!usable(handle))
        return false;
    if (handle->lockCount == 0) {
        SetLastErrorFromErrno(EPERM);
        return false;
    }
    if (--handle->lockCount > 0)
        return true;
    SetLastError(0);
    return false;
}

uint32_t GlobalFlags(HGLOBAL handle)
{
    if (!usable(handle))
        return 0;
    return handle->lockCount < GMEM_LOCKCOUNT ? handle->lockCount : static_cast<uint32_t>(GMEM_LOCKCOUNT);
}

size_t GlobalSize(HGLOBAL handle)
{
    if (!usable(handle))
        return 0;
    return handle->size;
}

HGLOBAL GlobalFree(HGLOBAL handle)
{
    if (!usable(handle))
        return handle;
    std::free(handle->data);
    handle->magic = 0;
    delete handle;
    return nullptr;
}

} // extern "C"
