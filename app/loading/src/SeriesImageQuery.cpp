// Listing the images of one series in the loader's SelectedList: from the
// series item's image cache, or by an image query whose rows the loader
// sorts, frees of duplicates and caches in the item.

#include "SeriesLoader.h"

#include "IQVDataElement.h"
#include "IQVDataset.h"
#include "ImageStoreRecords.h"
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

void SeriesLoader::GetSeries(TItemData* item)
{
    QV_LOG(QV_LOG_TRACE, "GetSeries called");
    if (item == nullptr)
        return;
    SeriesImageRows& list = SelectedList;

    if (!item->ImageItems.empty()) {
        QV_LOG(QV_LOG_TRACE, "GetSeries (use prefilled list)");
        list.clear();
        list.reserve(item->ImageItems.size());
        // Only the rows the store loads take a copy of their dataset: the
        // others are read for their names and order alone.
        for (const TListItem* cached : item->ImageItems)
            if (cached != nullptr)
                list.push_back(ImageRowOf(*cached, list.size() < static_cast<size_t>(MAX_IMAGE_NUMBER)
                                                       ? EntryDataset::Copied
                                                       : EntryDataset::Left));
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
