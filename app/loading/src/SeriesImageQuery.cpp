// Listing the images of one series in the loader's SelectedList: from the
// series item's image cache, or by an image query whose rows the loader
// sorts, frees of duplicates and caches in the item.

#include "SeriesLoader.h"

#include "IQVDataElement.h"
#include "IQVDataset.h"
#include "ImageStoreRecords.h"
#include "PacedCall.h"
#include "QVLog.h"
#include "QVTagAddress.h"
#include "RowDatasetCopy.h"
#include "TItemData.h"
#include "TListView.h"

namespace {

void removeTag(IQVDataset& request, uint16_t group, uint16_t element)
{
    request.removeElement(QVTagAddress(group, element, 0));
}

void insertTag(IQVDataset& request, uint16_t group, uint16_t element, const TQVString& value)
{
    std::unique_ptr<IQVDataElement> created = request.createElement(QVTagAddress(group, element, 0));
    if (!created)
        return;
    created->setString(value);
    request.insertElement(created.get());
}

} // namespace

void SeriesLoader::listCachedImages(TItemData& item)
{
    // The rows are made aside and take the list's place at the end: a
    // handler that runs meanwhile may list another series into it.
    SeriesImageRows rows;
    rows.reserve(item.ImageItems.size());
    // A series of hundreds of thousands of files takes long enough that the
    // windows answer between its rows; a handler may then delete the series
    // or take its entries, and the listing ends before it reads them.
    const TItemData::ImageItemsWatch watch = item.WatchImageItems();
    PacedCall messages([this] { processMessages(); });
    for (auto at = item.ImageItems.begin(); at != item.ImageItems.end(); ++at) {
        if (messages.Tick() && !watch.Holds()) {
            QV_LOG(QV_LOG_WARN, "GetSeries: the series' images went while they were listed (" << rows.size()
                                                                                            << " listed)");
            SelectedList.clear();
            return;
        }
        // Only the rows the store loads take a copy of their dataset: the
        // others are read for their names and order alone.
        if (*at != nullptr)
            rows.push_back(ImageRowOf(**at,
                                      rows.size() < static_cast<size_t>(MAX_IMAGE_NUMBER) ? EntryDataset::Copied
                                                                                          : EntryDataset::Left,
                                      item.SharedImageColumns()));
    }
    SelectedList = std::move(rows);
}

void SeriesLoader::GetSeries(TItemData* item)
{
    QV_LOG(QV_LOG_TRACE, "GetSeries called");
    if (item == nullptr)
        return;
    SeriesImageRows& list = SelectedList;

    if (!item->ImageItems.empty()) {
        QV_LOG(QV_LOG_TRACE, "GetSeries (use prefilled list)");
        listCachedImages(*item);
        return;
    }

    if (item->IsReport()) {
        QV_LOG(QV_LOG_TRACE, "GetSeries (load report)");
        list.clear();
        return;
    }

    QV_LOG(QV_LOG_TRACE, "GetSeries (build query dataset)");
    std::unique_ptr<IQVDataset> request = CopyRowDataset(item->GetDataset());
    if (Calls.SetSidePanelStudyMark)
        Calls.SetSidePanelStudyMark(item, 0);

    removeTag(*request, 0x0008, 0x103E);
    removeTag(*request, 0x0008, 0x1030);
    removeTag(*request, 0x0010, 0x0010);
    if (item->HasImageRange()) {
        removeTag(*request, 0x0020, 0x0011);
        removeTag(*request, 0x0020, 0x000E);
        removeTag(*request, 0x0008, 0x0030);
        removeTag(*request, 0x9911, 0x10AC);
        removeTag(*request, 0x9911, 0x10AD);
        insertTag(*request, 0x9911, 0x10AC, "");
        insertTag(*request, 0x9911, 0x10AB, "1");
        removeTag(*request, 0x9911, 0x10B0);
        removeTag(*request, 0x9911, 0x10B2);
    } else {
        removeTag(*request, 0x0008, 0x0030);
        removeTag(*request, 0x9911, 0x10B0);
        removeTag(*request, 0x9911, 0x10B2);
        removeTag(*request, 0x9911, 0x10AC);
        removeTag(*request, 0x9911, 0x10AD);
        insertTag(*request, 0x9911, 0x10AB, "0");
    }

    // The list may still hold another series' images: only rows of this
    // query may be sorted and cached.
    list.clear();
    if (!m_settings.UseDatabase) {
        QV_LOG(QV_LOG_DEBUG, "GetSeries: no image query without the database");
        return;
    }
    if (Calls.QueryImages)
        Calls.QueryImages(request.get());
    request.reset();

    FinishImageList(item);
}
