#pragma once
// Movable global memory: a handle to a block that knows its size and how
// often it is locked, so handles pass between the program and its run-time
// libraries without a shared table. The data may move while the block is not
// locked. The handle values null, -1, -2 and -4 are markers callers store in
// place of a block; every function here refuses them without touching memory.

#include <cstddef>
#include <cstdint>

extern "C" {

typedef struct GlobalMemoryBlock* HGLOBAL;

enum : uint32_t {
    GMEM_FIXED = 0x0000,
    GMEM_MOVEABLE = 0x0002,
    GMEM_ZEROINIT = 0x0040,
    GHND = GMEM_MOVEABLE | GMEM_ZEROINIT,
    GMEM_LOCKCOUNT = 0x00FF,
};

// A new block of the given size (zero-filled with GMEM_ZEROINIT); null with
// the last error ENOMEM when the memory is not there.
HGLOBAL GlobalAlloc(uint32_t flags, size_t bytes);

// Resizes an unlocked block (the handle stays the same, the data may move);
// with GMEM_ZEROINIT the added bytes are zero. Null, and the block unchanged,
// when it is locked (EBUSY), out of memory (ENOMEM) or not a block (EINVAL).
HGLOBAL GlobalReAlloc(HGLOBAL handle, size_t bytes, uint32_t flags);

// The block's data, and one more lock; null (EINVAL) for a marker.
void* GlobalLock(HGLOBAL handle);

// One lock less. True while the block stays locked; false with last error 0
// when this was the last lock, false with EPERM when it was not locked (and
// EINVAL for a marker).
bool GlobalUnlock(HGLOBAL handle);

// The block's flags: its lock count in the low byte (GMEM_LOCKCOUNT, at most
// 255 shown); 0 for a marker.
uint32_t GlobalFlags(HGLOBAL handle);

// The block's size in bytes; 0 for a marker.
size_t GlobalSize(HGLOBAL handle);

// A lock for reading only: the block's data, and one more reading lock. The
// holder promises not to write; such locks leave the write stamp as it is.
// Null (EINVAL) for a marker.
const void* GlobalLockForReading(HGLOBAL handle);
// One reading lock less.
void GlobalUnlockForReading(HGLOBAL handle);
// The reading locks the block holds; 0 for a marker.
uint32_t GlobalReadLockCount(HGLOBAL handle);

// A value that changes whenever the bytes may have been written: at every
// GlobalLock and GlobalUnlock and every resize. Unique across the blocks of
// the process, so a new block at a freed block's address has another stamp.
// 0 for a marker.
uint64_t GlobalWriteStamp(HGLOBAL handle);
// Whether the bytes are unchanged since `stamp` was taken: the stamp is
// still the block's and nobody holds a lock for writing.
bool GlobalUnwritten(HGLOBAL handle, uint64_t stamp);

// Frees the block; null on success, the handle itself when it is a marker.
HGLOBAL GlobalFree(HGLOBAL handle);

// Whether a handle is one of the markers (null, -1, -2, -4) instead of a block.
bool IsGlobalMarker(HGLOBAL handle);

} // extern "C"
