#pragma once
// What the library keeps per object handle: the parse of the handle's bytes,
// a fingerprint of those bytes and copies of binary values it handed out.
// Callers change the bytes between calls (byte swaps, conversions) and free
// blocks whose address may come back for a new one, so every access compares
// the fingerprint and parses again when the bytes differ. The header part is
// compared on every access; the pixel part only when pixels are used, and
// neither while the block's write stamp says nobody could have written it.
//
// Calls on one handle run one after another under the handle's own lock;
// calls on different handles run at the same time. The registry itself is
// guarded only while an entry is looked up, made or dropped.
//
// Locks are taken in one order: the handle's, then its block's reading lock,
// then the library's (LibraryMutex), then the registry's or the cache's. A
// call that replaces a handle's bytes holds the handle's lock, so no reader
// of the same handle holds the block when it is resized.

#include "DicomObject.h"
#include "GlobalMemory.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

// The lock of the library's state that belongs to no handle (display
// tables, colours, the last capture).
std::recursive_mutex& LibraryMutex();

// A movable block locked for reading for the duration of a call.
class LockedBlock {
public:
    explicit LockedBlock(HGLOBAL handle);
    ~LockedBlock();
    LockedBlock(const LockedBlock&) = delete;
    LockedBlock& operator=(const LockedBlock&) = delete;

    bool Valid() const { return data_ != nullptr; }
    const uint8_t* Data() const { return data_; }
    size_t Size() const { return size_; }
    // Whether the bytes are those of the stamp: nobody locked the block for
    // writing since it was taken, and nobody holds such a lock now.
    bool Unwritten(uint64_t stamp) const;
    uint64_t WriteStamp() const;

private:
    HGLOBAL handle_ = nullptr;
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

struct HdoEntry {
    size_t Size = 0;
    uint64_t HeaderHash = 0;
    uint64_t PixelHash = 0;
    bool PixelHashKnown = false;
    // The block's write stamp when the header and the pixels were last
    // compared (0: never).
    uint64_t HeaderStamp = 0;
    uint64_t PixelStamp = 0;
    // Changes whenever the bytes are parsed again or their pixels change.
    uint64_t Generation = 0;
    std::unique_ptr<DicomObject> Object;
    // Values handed out by address (P_GetDoBinary); kept until the handle is
    // freed, every version of them, so an address stays valid.
    std::map<uint32_t, std::deque<std::vector<uint8_t>>> Binaries;
    // The fingerprints of its frames' own blocks, with the write stamp
    // each was taken at.
    std::unordered_map<HGLOBAL, std::pair<uint64_t, uint64_t>> FrameBlockPrints;
    // Held by every call on the handle.
    std::recursive_mutex Lock;
};

// The entry of a handle locked for one call (none for markers). Calls on the
// same handle wait for each other; a dropped entry lives on until its last
// holder is done.
class HandleLock {
public:
    explicit HandleLock(HGLOBAL handle);
    HandleLock(const HandleLock&) = delete;
    HandleLock& operator=(const HandleLock&) = delete;

    HdoEntry* Entry() const { return entry_.get(); }

private:
    std::shared_ptr<HdoEntry> entry_;
    std::unique_lock<std::recursive_mutex> lock_;
};

// Whether a handle is a real block (not null, -1, -2 or -4).
bool IsObjectHandle(HGLOBAL handle);

// The entry parsed from the block's current bytes. Call with the entry's
// lock held and the block locked.
void RefreshEntry(HdoEntry& entry, const LockedBlock& block);
// Checks the pixel part of the bytes and moves the generation on when it changed.
void RefreshPixels(HdoEntry& entry, const LockedBlock& block);
// Forgets the handle.
void DropEntry(HGLOBAL handle);

// One library call on an object handle: takes the handle's lock, locks the
// block and refreshes the entry.
class ObjectAccess {
public:
    explicit ObjectAccess(HGLOBAL handle);

    // ZV_OK, ZV_ERR_NO_OBJECT (marker handle) or ZV_ERR_NOT_DICOM.
    int16_t Status() const { return status_; }
    bool Ok() const { return status_ == 0; }
    HdoEntry& Entry() { return *entry_; }
    DicomObject& Object() { return *entry_->Object; }
    DcmDataset& Dataset() { return entry_->Object->Dataset(); }
    const LockedBlock& Block() const { return block_; }

private:
    HandleLock handle_;
    LockedBlock block_;
    HdoEntry* entry_ = nullptr;
    int16_t status_ = 0;
};
