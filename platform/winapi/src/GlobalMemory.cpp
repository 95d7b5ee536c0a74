#include "GlobalMemory.h"

#include "WinError.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/mman.h>

struct GlobalMemoryBlock
{
    // Recognises a block among other pointers handed in by mistake.
    static constexpr uint32_t kMagic = 0x51564742; // "QVGB"

    uint32_t magic = kMagic;
    // Locks that may write, and locks for reading only: either keeps the
    // data where it is. Atomic, since threads lock the same block at once.
    std::atomic<uint32_t> lockCount{0};
    std::atomic<uint32_t> readLocks{0};
    std::atomic<uint64_t> writeStamp{0};
    size_t size = 0;
    unsigned char* data = nullptr;
    // The bytes are a mapping of their own (see MappedBlockBytes), given
    // back to the system when the block is freed.
    bool mapped = false;
};

namespace {

// The next write stamp. Every copy of this layer in the process (the
// program's and each run-time library's) starts its count elsewhere, so that
// stamps of different copies do not meet.
uint64_t nextWriteStamp()
{
    static std::atomic<uint64_t> counter{
        (uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) << 20) ^
        (uint64_t(reinterpret_cast<uintptr_t>(&counter)) << 4) ^ 1u};
    uint64_t stamp = ++counter;
    while (stamp == 0)
        stamp = ++counter;
    return stamp;
}

bool usable(HGLOBAL handle)
{
    if (IsGlobalMarker(handle) || handle->magic != GlobalMemoryBlock::kMagic) {
        SetLastErrorFromErrno(EINVAL);
        return false;
    }
    return true;
}

// Blocks of this size and more (a file's bytes, an image's pixels) are
// mapped from the system for themselves and unmapped when freed. Taken from
// the heap, they would be cut from the arena of the worker that read the
// file and stay with that arena after the store let them go: the heap keeps
// large freed blocks for the windows' pictures (main), so a load of a few
// hundred files left hundreds of megabytes mapped that nothing used.
constexpr size_t MappedBlockBytes = 256 * 1024;

size_t mappedLength(size_t bytes)
{
    const size_t page = 4096;
    return (bytes + page - 1) / page * page;
}

// The bytes of a new block, zeroed when asked (a mapping always is); null
// when the system has none.
unsigned char* allocateBytes(size_t bytes, bool zeroed, bool& mapped)
{
    mapped = bytes >= MappedBlockBytes;
    if (!mapped)
        return static_cast<unsigned char*>(zeroed ? std::calloc(bytes == 0 ? 1 : bytes, 1)
                                                  : std::malloc(bytes == 0 ? 1 : bytes));
    // Mapped at once: the block is filled right after (a file read, a copy),
    // and one call maps its pages for a fraction of a fault per page.
    void* data = ::mmap(nullptr, mappedLength(bytes), PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    return data == MAP_FAILED ? nullptr : static_cast<unsigned char*>(data);
}

void freeBytes(unsigned char* data, size_t bytes, bool mapped)
{
    if (mapped)
        ::munmap(data, mappedLength(bytes));
    else
        std::free(data);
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
    bool mapped = false;
    unsigned char* data = allocateBytes(bytes, (flags & GMEM_ZEROINIT) != 0, mapped);
    if (data == nullptr) {
        SetLastErrorFromErrno(ENOMEM);
        return nullptr;
    }
    HGLOBAL block = new (std::nothrow) GlobalMemoryBlock;
    if (block == nullptr) {
        freeBytes(data, bytes, mapped);
        SetLastErrorFromErrno(ENOMEM);
        return nullptr;
    }
    block->size = bytes;
    block->data = data;
    block->mapped = mapped;
    block->writeStamp = nextWriteStamp();
    return block;
}

HGLOBAL GlobalReAlloc(HGLOBAL handle, size_t bytes, uint32_t flags)
{
    if (!usable(handle))
        return nullptr;
    if (handle->lockCount > 0 || handle->readLocks > 0) {
        SetLastErrorFromErrno(EBUSY);
        return nullptr;
    }
    unsigned char* data = nullptr;
    bool mapped = false;
    if (!handle->mapped && bytes < MappedBlockBytes) {
        data = static_cast<unsigned char*>(std::realloc(handle->data, bytes == 0 ? 1 : bytes));
    } else {
        // Into new bytes of the size's own kind; the old ones go after the copy.
        data = allocateBytes(bytes, false, mapped);
        if (data != nullptr) {
            std::memcpy(data, handle->data, std::min(bytes, handle->size));
            freeBytes(handle->data, handle->size, handle->mapped);
        }
    }
    if (data == nullptr) {
        SetLastErrorFromErrno(ENOMEM);
        return nullptr;
    }
    if ((flags & GMEM_ZEROINIT) != 0 && bytes > handle->size)
        std::memset(data + handle->size, 0, bytes - handle->size);
    handle->data = data;
    handle->mapped = mapped;
    handle->size = bytes;
    handle->writeStamp = nextWriteStamp();
    return handle;
}

void* GlobalLock(HGLOBAL handle)
{
    if (!usable(handle))
        return nullptr;
    ++handle->lockCount;
    handle->writeStamp = nextWriteStamp();
    return handle->data;
}

bool GlobalUnlock(HGLOBAL handle)
{
    if (!usable(handle))
        return false;
    // What the holder wrote is in the bytes now. The stamp moves on before
    // the count drops, so nobody sees the block free of writers with the
    // stamp of before the writes.
    handle->writeStamp = nextWriteStamp();
    uint32_t count = handle->lockCount.load();
    do {
        if (count == 0) {
            SetLastErrorFromErrno(EPERM);
            return false;
        }
    } while (!handle->lockCount.compare_exchange_weak(count, count - 1));
    if (count - 1 > 0)
        return true;
    SetLastError(0);
    return false;
}

uint32_t GlobalFlags(HGLOBAL handle)
{
    if (!usable(handle))
        return 0;
    const uint32_t count = handle->lockCount.load();
    return count < GMEM_LOCKCOUNT ? count : static_cast<uint32_t>(GMEM_LOCKCOUNT);
}

const void* GlobalLockForReading(HGLOBAL handle)
{
    if (!usable(handle))
        return nullptr;
    ++handle->readLocks;
    return handle->data;
}

void GlobalUnlockForReading(HGLOBAL handle)
{
    if (!usable(handle))
        return;
    uint32_t count = handle->readLocks.load();
    while (count > 0 && !handle->readLocks.compare_exchange_weak(count, count - 1)) {
    }
}

uint32_t GlobalReadLockCount(HGLOBAL handle)
{
    return usable(handle) ? handle->readLocks.load() : 0;
}

uint64_t GlobalWriteStamp(HGLOBAL handle)
{
    if (!usable(handle))
        return 0;
    return handle->writeStamp.load();
}

bool GlobalUnwritten(HGLOBAL handle, uint64_t stamp)
{
    if (!usable(handle))
        return false;
    // The lock count first: a writer counts itself before it moves the stamp.
    return handle->lockCount.load() == 0 && stamp != 0 && handle->writeStamp.load() == stamp;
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
    freeBytes(handle->data, handle->size, handle->mapped);
    handle->magic = 0;
    delete handle;
    return nullptr;
}

} // extern "C"
