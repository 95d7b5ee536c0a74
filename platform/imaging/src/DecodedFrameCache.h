#pragma once
// Decoded frames kept between renders, so that a new window is applied to
// the stored values without decoding the frame again.
//
// A frame is keyed by the block its pixels come from (the object handle or
// a frame's own block) and the frame number, and carries the version of
// those bytes it was decoded from (the handle's generation, or the frame
// block's fingerprint). Only a frame rendered a second time from the same
// bytes is kept (the first render leaves a marker without pixels): images
// that are only scrolled past cost no memory, images being windowed keep
// their values. Kept pixels are bounded by a byte budget (the least recently
// used go first) and the markers by a count. Freeing an object handle
// (P_FreeOffisDataset) drops every frame of it.
//
// Every call takes the cache's own lock for its short work; a kept frame in
// use by a render stays alive while the render holds it, even when the cache
// lets it go meanwhile.

#include "DecodedImage.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>

class DecodedFrameCache {
public:
    static constexpr size_t kDefaultBudget = size_t(128) << 20;
    static constexpr size_t kMaxEntries = 1024;

    // The process's cache (lives until the process ends).
    static DecodedFrameCache& Instance();

    // The kept frame of the block when it was decoded from this version of
    // the bytes; null otherwise (a stale entry is dropped). Shared with the
    // cache: the caller only reads it.
    std::shared_ptr<const ZvDecodedImage> Find(const void* block, int32_t frame, uint64_t version);
    // Takes the kept frame out of the cache (the marker stays).
    std::unique_ptr<ZvDecodedImage> Take(const void* block, int32_t frame, uint64_t version);
    // A frame just decoded from this version: kept (taken from `image`) when
    // the same bytes were rendered before, else remembered by a marker.
    void Offer(const void* block, int32_t frame, uint64_t version, std::unique_ptr<ZvDecodedImage>& image);
    // Remembers that the frame was rendered from this version (without
    // keeping pixels), as Offer does for a frame the caller keeps itself.
    void Mark(const void* block, int32_t frame, uint64_t version);
    // Drops every frame of the block.
    void Drop(const void* block);

    // Bytes of kept pixels; entries (markers included); kept frames.
    size_t Bytes() const;
    size_t Entries() const;
    size_t KeptFrames() const;
    // Lookups that found a kept frame, since the start.
    uint64_t Hits() const;
    void SetBudget(size_t bytes);
    size_t Budget() const;
    void Clear();

private:
    struct Key {
        const void* Block;
        int32_t Frame;
        bool operator==(const Key& other) const { return Block == other.Block && Frame == other.Frame; }
    };
    struct KeyHash {
        size_t operator()(const Key& key) const;
    };
    struct Entry {
        Key Id;
        uint64_t Version = 0;
        std::shared_ptr<ZvDecodedImage> Image;   // null: a marker
        size_t Bytes = 0;
    };
    using Order = std::list<Entry>;   // most recently used first

    Order::iterator lookup(const Key& key, uint64_t version);
    Order::iterator remember(const Key& key, uint64_t version);
    void erase(Order::iterator it);
    void releaseImage(Entry& entry);
    void trim();

    mutable std::mutex lock_;
    Order order_;
    std::unordered_map<Key, Order::iterator, KeyHash> index_;
    size_t bytes_ = 0;
    size_t budget_ = kDefaultBudget;
    uint64_t hits_ = 0;
};

// Bytes of memory a decoded frame holds.
size_t DecodedImageBytes(const ZvDecodedImage& image);
