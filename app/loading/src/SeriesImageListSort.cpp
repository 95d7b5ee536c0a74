// The order of a series image list: slice-plane keys, the mixed-plane flag,
// the sort callback, the removal of duplicate neighbours and the finish of a
// list an image query filled.

#include "SeriesImageList.h"

#include "IQVDataElement.h"
#include "IQVDataset.h"
#include "QVTagAddress.h"
#include "QVTextHelpers.h"
#include "SeriesLoader.h"
#include "SlicePlaneKey.h"
#include "StableSort.h"
#include "TDataMan.h"
#include "TItemData.h"
#include "TListView.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctagkey.h>

#include <cctype>
#include <cmath>
#include <numeric>
#include <vector>

namespace {

// Puts the rows an image query left in SelectedList into display order. FinishImageList drives it:
// CheckMixedPlanes compares the rows' plane keys, and its flag decides whether SortSeriesImages
// may use slice positions. RemoveDuplicateImages looks at direct neighbours, so it relies on the
// sort having run. A plane key comes from the sums of six direction cosines; planeKey turns them
// into a key and also names the position tag and direction that positionOrder compares by.
constexpr uint16_t SortPrivateGroup = 0x9911;
constexpr int32_t AxialKey = 60;
constexpr int32_t CoronalKey = 61;
constexpr int32_t SagittalKey = 62;
constexpr int32_t UndeterminedKey = 63;

// A null dataset and a missing element both read as 0, so a row without cosines reaches planeKey
// with three zero sums and gets key 63.
float rowFloat(IQVDataset* dataset, uint16_t group, uint16_t element)
{
    if (dataset == nullptr)
        return 0.0f;
    const std::unique_ptr<IQVDataElement> found = dataset->getElement(QVTagAddress(group, element, 0));
    return found ? found->getFloat32() : 0.0f;
}

// The key of the three cosine sums and the tag to sort by.
int32_t planeKey(float sx, float sy, float sz, DcmTagKey& positionTag, bool& ascending)
{
    const float ax = std::fabs(sx);
    const float ay = std::fabs(sy);
    const float az = std::fabs(sz);
    // Row and column directions lie in the image plane, so the axis with the smallest sum is taken
    // as the one the slices stack along. Row (0,1,0) and column (0,0,-1) sum to (0,1,-1): x is
    // smallest, so the key is sagittal.
    if (ax < ay && ax < az) {
        positionTag = DcmTagKey(SortPrivateGroup, 0x10A0);
        ascending = true;
        return SagittalKey;
    }
    if (ay < ax && ay < az) {
        positionTag = DcmTagKey(SortPrivateGroup, 0x10A1);
        ascending = true;
        return CoronalKey;
    }
    // Reached when z is smallest, on a tie for the smallest sum, and when NaN makes the
    // comparisons above false. Row (1,0,0) and column (0,1,0) sum to (1,1,0) and end here as
    // axial. Undetermined images share the axial tag and direction.
    positionTag = DcmTagKey(SortPrivateGroup, 0x10A2);
    ascending = false;
    return (sx == 0.0f && sy == 0.0f && sz == 0.0f) ? UndeterminedKey : AxialKey;
}

int32_t sliceSortKey(IQVDataset* dataset, DcmTagKey& positionTag, bool& ascending)
{
    const float sx = rowFloat(dataset, SortPrivateGroup, 0x10A3) + rowFloat(dataset, SortPrivateGroup, 0x10A6);
    const float sy = rowFloat(dataset, SortPrivateGroup, 0x10A4) + rowFloat(dataset, SortPrivateGroup, 0x10A7);
    const float sz = rowFloat(dataset, SortPrivateGroup, 0x10A5) + rowFloat(dataset, SortPrivateGroup, 0x10A8);
    return planeKey(sx, sy, sz, positionTag, ascending);
}


// Where an image's plane ranks when two images of one list lie in different
// planes (only with a stale mixed-plane flag): coronal, sagittal, axial, then
// undetermined.
int planeRank(int32_t key)
{
    // One fixed rank per plane keeps the order transitive, which positions measured along
    // different axes would not.
    switch (key) {
    case CoronalKey:
        return 0;
    case SagittalKey:
        return 1;
    case AxialKey:
        return 2;
    default:
        return 3;
    }
}

// Negative when a's position comes first. Numbers before non-numbers; the
// non-numbers are equal among themselves.
int comparePositions(float pa, float pb, bool ascending)
{
    const bool naA = std::isnan(pa);
    const bool naB = std::isnan(pb);
    // Tested first because every ordered comparison with NaN is false: without this, NaN against 5
    // would give 1 both ways round, and the sort would get contradictory answers.
    if (naA || naB)
        return naA == naB ? 0 : (naA ? 1 : -1);
    if (pa == pb)
        return 0;
    // With positions -5 and 10, ascending puts -5 first and descending puts 10 first.
    const bool aFirst = ascending ? pa < pb : pa > pb;
    return aFirst ? -1 : 1;
}

int positionOrder(const SeriesImageRow& a, const SeriesImageRow& b, bool byPosition)
{
    if (!byPosition)
        return 0;
    DcmTagKey tagA;
    DcmTagKey tagB;
    bool ascendingA = false;
    bool ascendingB = false;
    IQVDataset* rowA = a.Dataset.get();
    IQVDataset* rowB = b.Dataset.get();
    const int32_t ka = sliceSortKey(rowA, tagA, ascendingA);
    const int32_t kb = sliceSortKey(rowB, tagB, ascendingB);
    // Different keys may mean different position tags, so the rank decides and the positions are
    // not read.
    if (ka != kb) {
        const int ra = planeRank(ka);
        const int rb = planeRank(kb);
        return ra == rb ? 0 : (ra < rb ? -1 : 1);
    }
    // Equal keys mean that planeKey chose the same tag and direction for both rows, so ascendingB
    // serves for both.
    return comparePositions(rowFloat(rowA, tagA.getGroup(), tagA.getElement()),
                            rowFloat(rowB, tagB.getGroup(), tagB.getElement()), ascendingB);
}

} // namespace

TQVString PadWithZeros(const TQVString& text, const TQVString&, int32_t width)
{
    static TQVString result;
    result = text;
    // "7" at width 10 becomes "0000000007". A text already that long, or a width of 0 or less, is
    // left as it is; nothing is cut off.
    if (width > 0 && result.size() < static_cast<size_t>(width))
        result.insert(0, static_cast<size_t>(width) - result.size(), '0');
    return result;
}

int32_t SeriesLoader::GetSliceSortKey(IQVDataset* dataset, DcmTagKey& positionTag, bool& ascending)
{
    return sliceSortKey(dataset, positionTag, ascending);
}

int32_t SlicePlaneKeyOf(IQVDataset* dataset)
{
    DcmTagKey positionTag;
    bool ascending = false;
    return sliceSortKey(dataset, positionTag, ascending);
}

int32_t SeriesLoader::GetImagePlaneKey(int32_t series, int32_t image)
{
    DcmTagKey tag;
    bool ascending = false;
    const DataChange* change = m_store != nullptr ? m_store->HasDataChange(series, image) : nullptr;
    // Without a store or a record for the image, zero sums are passed on, which gives the
    // undetermined key 63.
    if (change == nullptr)
        return planeKey(0.0f, 0.0f, 0.0f, tag, ascending);
    return planeKey(change->RowCosines[0] + change->ColumnCosines[0], change->RowCosines[1] + change->ColumnCosines[1],
                    change->RowCosines[2] + change->ColumnCosines[2], tag, ascending);
}

void SeriesLoader::CheckMixedPlanes()
{
    const SeriesImageRows& items = SelectedList;
    if (items.empty())
        return;
    DcmTagKey tag;
    bool ascending = false;
    const int32_t first = GetSliceSortKey(items[0].Dataset.get(), tag, ascending);
    MixedPlanes = false;
    for (size_t i = 1; i < items.size(); ++i) {
        // One difference from the first row settles it. Undetermined counts as a plane of its own,
        // so a single row without cosines among axial ones sets the flag and takes the positions
        // out of the sort.
        if (GetSliceSortKey(items[i].Dataset.get(), tag, ascending) != first) {
            MixedPlanes = true;
            break;
        }
    }
}

int CompareSeriesImages(const SeriesImageRow& a, const SeriesImageRow& b, bool byPosition)
{
    // The padding lets a text comparison order whole numbers by value: "2" would come after "10",
    // but "0000000002" comes before "0000000010". An empty number compares like 0.
    if (int c = CompareTextNoCase(PadWithZeros(a.SeriesNumber, "0", 10), PadWithZeros(b.SeriesNumber, "0", 10)))
        return c;
    if (int c = positionOrder(a, b, byPosition))
        return c;
    return CompareTextNoCase(PadWithZeros(a.InstanceNumber, "0", 10), PadWithZeros(b.InstanceNumber, "0", 10));
}

void SortSeriesImages(SeriesImageRows& rows, bool byPosition)
{
    // The rows' places sorted, then the rows moved into their order.
    std::vector<size_t> order(rows.size());
    // The comparison reads rows through these indices, so the rows have to stay in place until the
    // sort is done. An order of {2, 0, 1} then moves rows[2] to the front.
    std::iota(order.begin(), order.end(), size_t{0});
    vcl::StableSortByCompare<size_t>(order, [&rows, byPosition](const size_t& a, const size_t& b) {
        return CompareSeriesImages(rows[a], rows[b], byPosition);
    });
    SeriesImageRows sorted;
    sorted.reserve(rows.size());
    for (const size_t at : order)
        sorted.push_back(std::move(rows[at]));
    rows = std::move(sorted);
}

void SeriesLoader::RemoveDuplicateImages()
{
    SeriesImageRows& items = SelectedList;
    // Runs from the end so that an erase shifts only places already visited. Three rows with one
    // UID: i = 2 erases the middle one, i = 1 then compares the first with the last and erases the
    // first, so the last stays. Both references are stale after the erase and are not used again.
    for (int32_t i = static_cast<int32_t>(items.size()) - 1; i >= 1; --i) {
        const SeriesImageRow& before = items[static_cast<size_t>(i - 1)];
        const TQVString& uid = items[static_cast<size_t>(i)].SopInstanceUid;
        // Rows without a UID cannot be told apart, so they are never merged.
        if (!uid.empty() && before.SopInstanceUid == uid && before.Dataset != nullptr)
            items.erase(items.begin() + (i - 1));
    }
}

void SeriesLoader::FinishImageList(TItemData* item)
{
    // Has to come before the sort, which reads the MixedPlanes it sets.
    CheckMixedPlanes();
    SortSeriesImages(SelectedList, m_settings.OrientationSortEnabled && !MixedPlanes);
    RemoveDuplicateImages();

    // An item that already has entries keeps them. Otherwise release() gives each new entry up to
    // the item's list, from which the next GetSeries is served without a query; an empty answer
    // stores nothing, so the next call gets past the cache again.
    if (item != nullptr && item->ImageItems.empty())
        for (const SeriesImageRow& row : SelectedList)
            item->ImageItems.push_back(ImageCacheEntryOf(row).release());
}
