// Allocating, unloading and reordering the records of a series.

#include "TDataMan.h"

#include "GuardedCall.h"
#include "QVLog.h"

#include <algorithm>
#include <set>
#include <vector>

namespace {

// 1 << 20 is 1048576. AllocSeries refuses counts from 1048575 upwards, so the largest count it
// accepts is 1048574; unloadImage and swapSeries do nothing from the same bound on.
constexpr int32_t kSeriesNumberLimit = 1 << 20;

// "Dataman <operation> exception: " + the text, or "Dataman <operation> exception".
GuardTexts storeTexts(const char* operation)
{
    const TQVString prefix = TQVString("Dataman ") + operation + " exception";
    return {prefix + ": ", prefix + ": ", prefix};
}

// The keys of a map in [first, end).
template <class Map>
std::vector<int64_t> keysIn(const Map& map, int64_t first, int64_t end)
{
    // The keys are gathered before anything is changed, so callers can erase, extract or insert
    // entries while they go through the result.
    std::vector<int64_t> keys;
    for (auto it = map.lower_bound(first); it != map.end() && it->first < end; ++it)
        keys.push_back(it->first);
    return keys;
}

// Moves an entry to another key by its node (nothing is copied); an entry in
// the way is first freed with `drop`.
template <class Map, class Drop>
void rekey(Map& map, int64_t from, int64_t to, Drop&& drop)
{
    // With no entry under from, the method returns before drop runs and an entry under to stays. A
    // caller that wants the target to mirror the source must empty the target first.
    auto node = map.extract(from);
    if (!node)
        return;
    // drop has to remove the entry under to from the map: insert does not overwrite, and the moved
    // node would be destroyed with its contents.
    if (map.count(to) != 0)
        drop(to);
    node.key() = to;
    map.insert(std::move(node));
}

// Exchanges the entries of two keys; an absent entry counts as null and is
// exchanged like any other.
template <class Map>
void exchange(Map& map, int64_t a, int64_t b)
{
    // Both nodes are out of the map before either goes back in, so each insert finds its new key
    // free.
    auto nodeA = map.extract(a);
    auto nodeB = map.extract(b);
    if (nodeA) {
        nodeA.key() = b;
        map.insert(std::move(nodeA));
    }
    if (nodeB) {
        nodeB.key() = a;
        map.insert(std::move(nodeB));
    }
}

// Exchanges every entry of two key ranges of equal width: [firstA, firstA +
// width) and [firstB, firstB + width).
template <class Map>
void exchangeRanges(Map& map, int64_t firstA, int64_t firstB, int64_t width)
{
    using Node = typename Map::node_type;
    // The two ranges must not overlap. Both are emptied completely before the first insert,
    // otherwise a moved node could meet an entry that has not left yet.
    std::vector<Node> fromA;
    std::vector<Node> fromB;
    for (int64_t key : keysIn(map, firstA, firstA + width))
        fromA.push_back(map.extract(key));
    for (int64_t key : keysIn(map, firstB, firstB + width))
        fromB.push_back(map.extract(key));
    for (Node& node : fromA) {
        // The distance from the start of the range is kept: key firstA + 5 becomes firstB + 5.
        node.key() = node.key() - firstA + firstB;
        map.insert(std::move(node));
    }
    for (Node& node : fromB) {
        node.key() = node.key() - firstB + firstA;
        map.insert(std::move(node));
    }
}

} // namespace

// ------------------------------------------------------------- AllocSeries

bool TDataMan::AllocSeries(int32_t series, int32_t count, const std::function<void()>& betweenImages)
{
    QV_LOG(QV_LOG_TRACE, "Dataman UnloadSeries (serie: " << series << ", count: " << count << ")");
    // Checked before the unload, so a call with invalid arguments leaves the series in the slot
    // untouched.
    if (series < 0 || series >= MAX_SERIES || count < 0 || count >= kSeriesNumberLimit - 1) {
        QV_LOG(QV_LOG_ERROR, "Dataman AllocSeries: invalid arguments (serie: " << series << ", count: " << count
                                                                             << ")");
        return false;
    }
    UnloadSeries(series);
    auto& slot = m_series[SeriesKey(series)];
    slot = std::make_unique<SerieBilder>();
    // Kept for comparison, never followed: betweenImages may have destroyed the record it points
    // to.
    const SerieBilder* const record = slot.get();
    // Runs from 0 up to and including count: a count of 3 makes records for images 0, 1, 2 and 3,
    // and a count of 0 still makes those of image 0.
    for (int32_t image = 0; image <= count; ++image) {
        if (betweenImages) {
            betweenImages();
            // A handler that ran meanwhile released the slot (its records
            // went with it) or gave it another series.
            if (HasSerieBilder(series) != record) {
                QV_LOG(QV_LOG_WARN,
                       "Dataman AllocSeries: serie " << series << " was released while its records were made");
                // Nothing is cleaned up here, because whatever is in the slot now belongs to the
                // handler that ran.
                return false;
            }
        }
        createImageRecords(series, image);
    }
    return true;
}

// ------------------------------------------------------------- UnloadSeries

void TDataMan::UnloadSeries(int32_t series)
{
    QV_LOG(QV_LOG_TRACE, "Dataman UnloadSeries (serie: " << series << ")");
    GuardedCall(storeTexts("UnloadSeries"), [&] { unloadSeries(series); });
}

// A frame may have a bitmap, frame data or both, so the keys of both maps are merged and each
// frame is handled once. The range ends before frame 0 of the next image.
void TDataMan::deleteImageFrames(int32_t series, int32_t image)
{
    const int64_t first = FrameKey(series, image, 0);
    const int64_t end = FrameKey(series, image + 1, 0);
    std::set<int64_t> keys;
    for (int64_t key : keysIn(m_bitmaps, first, end))
        keys.insert(key);
    for (int64_t key : keysIn(m_frameData, first, end))
        keys.insert(key);
    for (int64_t key : keys) {
        deleteLeadBitmap(key);
        deleteFrameData(key);
    }
}

// Covers the six records kept under an image key. Frames have keys of their own, so callers pair
// this with deleteImageFrames.
void TDataMan::deleteImageRecords(int64_t imageKey)
{
    deleteHDO(imageKey);
    deleteMyDataChange(imageKey);
    deleteControlStruct(imageKey);
    deleteCWStruct(imageKey);
    deleteDATA(imageKey);
    deleteDataStruct(imageKey);
}

// Works in two passes: first the images the series counts, then whatever the maps still hold
// between this slot's first key and the next slot's.
void TDataMan::unloadSeries(int32_t series)
{
    if (series < 0 || series >= MAX_SERIES) {
        QV_LOG(QV_LOG_ERROR, "Dataman UnloadSeries: invalid serie " << series);
        return;
    }
    beforeUnload(series);
    if (const SerieBilder* record = HasSerieBilder(series)) {
        // A negative count becomes 0, so image 0 is still cleared; a huge one is cut to 1048575.
        const int32_t count = std::min(std::max(record->ImageCount, 0), kSeriesNumberLimit - 1);
        for (int32_t image = 0; image <= count; ++image) {
            deleteImageFrames(series, image);
            deleteImageRecords(ImageKey(series, image));
        }
    }
    // Whatever else lies under the slot: images beyond the image count,
    // frame records made on a free slot, copies of objects whose entry was
    // replaced.
    const int64_t first = SeriesKey(series);
    const int64_t end = SeriesKey(series + 1);
    std::set<int32_t> images;
    auto collectImages = [&](const auto& map) {
        for (int64_t key : keysIn(map, first, end))
            images.insert(ImageFromKey(key));
    };
    collectImages(m_hdo);
    collectImages(m_dataChange);
    collectImages(m_ctrl);
    collectImages(m_cw);
    collectImages(m_data);
    collectImages(m_dataStruct);
    auto collectFrames = [&](const auto& map) {
        // In a frame key the image number lies above the low 20 bits: an offset of (3 << 20) + 2
        // gives image 3, whatever the frame.
        for (int64_t key : keysIn(map, first, end))
            images.insert(static_cast<int32_t>((key - first) >> 20));
    };
    collectFrames(m_bitmaps);
    collectFrames(m_frameData);
    for (int32_t image : images) {
        deleteImageFrames(series, image);
        deleteImageRecords(ImageKey(series, image));
    }
    for (int64_t key : keysIn(m_outsourced, first, end)) {
        ReleasePhysicalPages(m_outsourced[key].get());
        m_outsourced.erase(key);
    }
    // Removed last, so HasSerieBilder still finds the series while its images are being deleted.
    deleteSerieBilder(SeriesKey(series));
}

// ------------------------------------------------------------- UnloadImage(s)

void TDataMan::UnloadImages(int32_t series, const std::list<int>& images)
{
    QV_LOG(QV_LOG_TRACE, "Dataman UnloadImages (serie: " << series << ")");
    GuardedCall(storeTexts("UnloadImages"), [&] {
        // Goes from back to front because each removal renumbers the images above it. With the
        // ascending list 2, 5 image 5 goes first and 2 keeps its number; the other way round, 5
        // would by then name the former image 6. The list therefore has to be in ascending order.
        for (auto it = images.rbegin(); it != images.rend(); ++it)
            UnloadImage(series, *it);
    });
}

void TDataMan::UnloadImage(int32_t series, int32_t image)
{
    QV_LOG(QV_LOG_TRACE, "Dataman UnloadImage (serie: " << series << ", image: " << image << ")");
    GuardedCall(storeTexts("UnloadImage"), [&] { unloadImage(series, image); });
}

// Images count from 1 here, so image 0 cannot be unloaded alone. Removing image 2 of 5 lowers the
// count to 4 and then moves 3 to 2, 4 to 3 and 5 to 4; removing the last image moves nothing.
void TDataMan::unloadImage(int32_t series, int32_t image)
{
    SerieBilder* record = HasSerieBilder(series);
    const int32_t count = record != nullptr ? record->ImageCount : 0;
    if (count <= 0 || image < 1 || image > count || count >= kSeriesNumberLimit - 1)
        return;
    // Without its single image the series goes as a whole, together with the one in its companion
    // slot if that slot number is in range.
    if (count == 1) {
        UnloadSeries(series);
        if (series + COMPANION_SLOT_OFFSET < MAX_SERIES)
            UnloadSeries(series + COMPANION_SLOT_OFFSET);
        return;
    }
    beforeUnload(series);
    record->ImageCount = count - 1;
    deleteImageFrames(series, image);
    // The place must be empty before the later images move down, since rekey leaves a target alone
    // when the source has no such entry.
    deleteImageRecords(ImageKey(series, image));
    // Close the gap: every later image moves down by one, each with all of
    // its own frames.
    for (int32_t j = image; j <= count - 1; ++j)
        moveImage(series, j + 1, j);
}

// Moves all that is kept for one image to another number of the same series. Frame keys are
// shifted by the distance between the two images, so frame 4 stays frame 4.
void TDataMan::moveImage(int32_t series, int32_t from, int32_t to)
{
    const int64_t fromFrames = FrameKey(series, from, 0);
    const int64_t toFrames = FrameKey(series, to, 0);
    const int64_t frameWidth = FrameKey(series, from + 1, 0) - fromFrames;
    for (int64_t key : keysIn(m_bitmaps, fromFrames, fromFrames + frameWidth))
        rekey(m_bitmaps, key, key - fromFrames + toFrames, [&](int64_t k) { deleteLeadBitmap(k); });
    for (int64_t key : keysIn(m_frameData, fromFrames, fromFrames + frameWidth))
        rekey(m_frameData, key, key - fromFrames + toFrames, [&](int64_t k) { deleteFrameData(k); });
    // A moved-out object's pages go with its -2 entry.
    for (int64_t key : keysIn(m_outsourced, fromFrames, fromFrames + frameWidth))
        rekey(m_outsourced, key, key - fromFrames + toFrames, [&](int64_t k) {
            // The pages are released before the record is erased, as the record holds the array
            // that describes them.
            ReleasePhysicalPages(m_outsourced[k].get());
            m_outsourced.erase(k);
        });
    const int64_t fromKey = ImageKey(series, from);
    const int64_t toKey = ImageKey(series, to);
    rekey(m_hdo, fromKey, toKey, [&](int64_t k) { deleteHDO(k); });
    rekey(m_data, fromKey, toKey, [&](int64_t k) { deleteDATA(k); });
    rekey(m_dataStruct, fromKey, toKey, [&](int64_t k) { deleteDataStruct(k); });
    rekey(m_cw, fromKey, toKey, [&](int64_t k) { deleteCWStruct(k); });
    rekey(m_ctrl, fromKey, toKey, [&](int64_t k) { deleteControlStruct(k); });
    rekey(m_dataChange, fromKey, toKey, [&](int64_t k) { deleteMyDataChange(k); });
}

// ------------------------------------------------------------- SwapSeries

void TDataMan::SwapSeries(int32_t series)
{
    QV_LOG(QV_LOG_TRACE, "Dataman SwapSeries (serie: " << series << ")");
    GuardedCall(storeTexts("SwapSeries"), [&] { swapSeries(series); });
}

// Reverses the order of the images by exchanging pairs from the outside in: with 5 images 1 and 5
// change places, then 2 and 4, while 3 stays. Image 0 is not touched.
void TDataMan::swapSeries(int32_t series)
{
    const SerieBilder* record = HasSerieBilder(series);
    if (record == nullptr)
        return;
    const int32_t count = record->ImageCount;
    if (count < 2 || count >= kSeriesNumberLimit - 1)
        return;
    beforeUnload(series);
    for (int32_t r = 1; r <= count / 2; ++r)
        exchangeImages(series, r, count - r + 1);
}

// Exchanges two images of a series in each map, so that records, frames and moved-out pages stay
// together under the new number.
void TDataMan::exchangeImages(int32_t series, int32_t a, int32_t b)
{
    const int64_t keyA = ImageKey(series, a);
    const int64_t keyB = ImageKey(series, b);
    exchange(m_dataChange, keyA, keyB);
    exchange(m_ctrl, keyA, keyB);
    exchange(m_cw, keyA, keyB);
    exchange(m_data, keyA, keyB);
    exchange(m_dataStruct, keyA, keyB);
    // Moved-out objects come back first; one that cannot keeps its -2 entry
    // and its pages, which change places together below.
    GetHDO(series, a);
    GetHDO(series, b);
    exchange(m_hdo, keyA, keyB);
    // Each image keeps all of its own frames.
    const int64_t framesA = FrameKey(series, a, 0);
    const int64_t framesB = FrameKey(series, b, 0);
    // The number of keys one image spans, which makes both ranges cover every frame of their image
    // and end before the next one.
    const int64_t width = FrameKey(series, a + 1, 0) - framesA;
    exchangeRanges(m_bitmaps, framesA, framesB, width);
    exchangeRanges(m_frameData, framesA, framesB, width);
    exchangeRanges(m_outsourced, framesA, framesB, width);
}
