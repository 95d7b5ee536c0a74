/*
 * Keeps decoded frames in a list ordered by last use, with a hash index pointing into it, so that
 * a frame windowed again need not be decoded again. Find and Take go through lookup, which drops
 * an entry of another version and moves a match to the front; Offer and Mark add entries and then
 * trim. List, index and byte count change together, so the private helpers expect the caller to
 * hold the lock already.
 */
#include "DecodedFrameCache.h"

#include "FrameRenderer.h"

#include <functional>

DecodedFrameCache& DecodedFrameCache::Instance()
{
    // Lives as long as the process: the library is never unloaded.
    static auto* cache = new DecodedFrameCache();
    return *cache;
}

size_t DecodedFrameCache::KeyHash::operator()(const Key& key) const
{
    return std::hash<const void*>{}(key.Block) ^ (std::hash<int32_t>{}(key.Frame) * 0x9E3779B97F4A7C15ull);
}

// Counts capacity rather than size, as that is what the buffers occupy. A 512 x 512 grey frame
// with offsets and no spare capacity comes to 262144 * 4 + 262144 * 2 = 1572864 bytes plus the
// struct.
size_t DecodedImageBytes(const ZvDecodedImage& image)
{
    return sizeof(ZvDecodedImage) + image.Stored.capacity() * sizeof(int32_t) + image.Offsets.capacity() * sizeof(uint16_t) +
           image.Rgb.capacity();
}

DecodedFrameCache::Order::iterator DecodedFrameCache::lookup(const Key& key, uint64_t version)
{
    const auto found = index_.find(key);
    if (found == index_.end())
        return order_.end();
    const Order::iterator it = found->second;
    if (it->Version != version) {
        // Other bytes now: what was kept shows the old ones.
        erase(it);
        return order_.end();
    }
    // Splicing relinks the node without moving it, so the iterator held in index_ stays valid.
    order_.splice(order_.begin(), order_, it);
    return it;
}

DecodedFrameCache::Order::iterator DecodedFrameCache::remember(const Key& key, uint64_t version)
{
    Order::iterator it = lookup(key, version);
    if (it != order_.end())
        return it;
    // lookup has already erased an entry of another version, so the key cannot end up in the list
    // twice.
    order_.push_front(Entry{key, version, nullptr, 0});
    index_[key] = order_.begin();
    return order_.begin();
}

void DecodedFrameCache::releaseImage(Entry& entry)
{
    bytes_ -= entry.Bytes;
    entry.Bytes = 0;
    entry.Image.reset();
}

void DecodedFrameCache::erase(Order::iterator it)
{
    releaseImage(*it);
    // The index entry goes first, because its key is read from the list node that the next line
    // destroys.
    index_.erase(it->Id);
    order_.erase(it);
}

void DecodedFrameCache::trim()
{
    // From the least recently used end: pixels over the budget go (the
    // marker stays), entries over the count go entirely.
    for (auto it = order_.rbegin(); it != order_.rend() && bytes_ > budget_; ++it)
        if (it->Image)
            releaseImage(*it);
    // Runs after the pixel pass and counts markers too, so an old marker can go and its frame then
    // counts as never rendered.
    while (order_.size() > kMaxEntries)
        erase(std::prev(order_.end()));
}

std::shared_ptr<const ZvDecodedImage> DecodedFrameCache::Find(const void* block, int32_t frame, uint64_t version)
{
    std::lock_guard<std::mutex> guard(lock_);
    const Order::iterator it = lookup(Key{block, frame}, version);
    if (it == order_.end() || !it->Image)
        return nullptr;
    ++hits_;
    return it->Image;
}

std::unique_ptr<ZvDecodedImage> DecodedFrameCache::Take(const void* block, int32_t frame, uint64_t version)
{
    std::shared_ptr<ZvDecodedImage> image;
    {
        std::lock_guard<std::mutex> guard(lock_);
        const Order::iterator it = lookup(Key{block, frame}, version);
        if (it == order_.end() || !it->Image)
            return nullptr;
        ++hits_;
        bytes_ -= it->Bytes;
        it->Bytes = 0;
        // With the cache's own reference moved out under the lock, no later Find can begin to
        // share this image.
        image = std::move(it->Image);
    }
    // Only a render still reading the frame shares it; the caller then gets
    // a copy, otherwise the values themselves.
    if (image.use_count() > 1)
        return std::make_unique<ZvDecodedImage>(*image);
    return std::make_unique<ZvDecodedImage>(std::move(*image));
}

// The first offer of a version leaves a marker and the image stays with the caller; the second
// moves it into the cache and leaves `image` null. A frame larger than the whole budget also stays
// with the caller.
void DecodedFrameCache::Offer(const void* block, int32_t frame, uint64_t version,
                              std::unique_ptr<ZvDecodedImage>& image)
{
    if (!image)
        return;
    const Key key{block, frame};
    bool renderedBefore;
    {
        std::lock_guard<std::mutex> guard(lock_);
        const auto found = index_.find(key);
        renderedBefore = found != index_.end() && found->second->Version == version;
    }
    // A frame about to be kept gets what a new window reads, outside the lock.
    if (renderedBefore)
        PrepareForRewindowing(*image);
    std::lock_guard<std::mutex> guard(lock_);
    // Asked again because the entry may have been dropped or replaced while the lock was free, and
    // before remember, which would create the entry and make the answer always yes.
    const bool stillRenderedBefore = lookup(key, version) != order_.end();
    const Order::iterator it = remember(key, version);
    const size_t size = DecodedImageBytes(*image);
    if (renderedBefore && stillRenderedBefore && size <= budget_) {
        // Another thread may have stored the same frame meanwhile; its bytes must be subtracted
        // before the new size is added.
        releaseImage(*it);
        it->Image = std::move(image);
        it->Bytes = size;
        bytes_ += size;
    }
    trim();
}

void DecodedFrameCache::Mark(const void* block, int32_t frame, uint64_t version)
{
    std::lock_guard<std::mutex> guard(lock_);
    remember(Key{block, frame}, version);
    trim();
}

void DecodedFrameCache::Drop(const void* block)
{
    std::lock_guard<std::mutex> guard(lock_);
    for (auto it = order_.begin(); it != order_.end();) {
        // Taken before the erase, which invalidates only the erased node's iterator.
        const auto next = std::next(it);
        if (it->Id.Block == block)
            erase(it);
        it = next;
    }
}

size_t DecodedFrameCache::Bytes() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return bytes_;
}

size_t DecodedFrameCache::Entries() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return order_.size();
}

uint64_t DecodedFrameCache::Hits() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return hits_;
}

size_t DecodedFrameCache::Budget() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return budget_;
}

size_t DecodedFrameCache::KeptFrames() const
{
    std::lock_guard<std::mutex> guard(lock_);
    size_t count = 0;
    for (const Entry& entry : order_)
        count += entry.Image ? 1 : 0;
    return count;
}

// A budget of 0 releases all kept pixels and stops new ones from being kept, while markers remain.
void DecodedFrameCache::SetBudget(size_t bytes)
{
    std::lock_guard<std::mutex> guard(lock_);
    budget_ = bytes;
    trim();
}

void DecodedFrameCache::Clear()
{
    std::lock_guard<std::mutex> guard(lock_);
    order_.clear();
    index_.clear();
    bytes_ = 0;
}
