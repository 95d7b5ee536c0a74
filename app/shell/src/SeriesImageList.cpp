// Listing the images of one series in the controller form's lvSelectedList:
// from the series item's image cache, or by an image query whose rows are
// sorted, freed of duplicates and cached in the item.

#include "SeriesImageList.h"

#include "IQVDataElement.h"
#include "PendingSeriesQueries.h"
#include "QVDicomDataset.h"
#include "QVLog.h"
#include "QVTagAddress.h"
#include "SettingsGlobals.h"
#include "TItemData.h"
#include "TListView.h"
#include "TNEWDATAFORM.h"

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

// A copy of the row: the same texts and states, and a dataset of its own.
std::unique_ptr<TListItem> copyRow(const TListItem& row)
{
    auto copy = std::make_unique<TListItem>();
    copy->Assign(row);
    copy->Data = CopyRowDataset(static_cast<IQVDataset*>(row.Data)).release();
    return copy;
}

void appendCopy(TListView& list, const TListItem& row)
{
    list.Items().AddItem(copyRow(row));
}

} // namespace

std::shared_ptr<TListView> TNEWDATAFORM::MakeSelectedList()
{
    auto list = std::make_shared<TListView>();
    // Every row owns the dataset in its Data.
    list->OnDeletion = [](TListView*, TListItem* item) {
        delete static_cast<IQVDataset*>(item->Data);
        item->Data = nullptr;
    };
    return list;
}

void TNEWDATAFORM::GetSeries(TItemData* item)
{
    QV_LOG(QV_LOG_TRACE, "GetSeries called");
    if (item == nullptr)
        return;
    TListView& list = *lvSelectedList;

    if (!item->ImageItems.empty()) {
        QV_LOG(QV_LOG_TRACE, "GetSeries (use prefilled list)");
        list.Items().Clear();
        for (const TListItem* cached : item->ImageItems)
            if (cached != nullptr)
                appendCopy(list, *cached);
        return;
    }

    if (item->IsReport()) {
        QV_LOG(QV_LOG_TRACE, "GetSeries (load report)");
        list.Items().Clear();
        return;
    }

    QV_LOG(QV_LOG_TRACE, "GetSeries (build query dataset)");
    std::unique_ptr<IQVDataset> request = CopyRowDataset(item->GetDataset());
    if (SetSidePanelStudyMarkCall)
        SetSidePanelStudyMarkCall(item, 0);
    else
        ::SetSidePanelStudyMark(item, 0);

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
    list.Items().Clear();
    if (!UseDatabase) {
        QV_LOG(QV_LOG_DEBUG, "GetSeries: no image query without the database");
        return;
    }
    if (QueryIODImagesCall)
        QueryIODImagesCall(request.get());
    else
        ::queryIODImages(request.get());
    request.reset();

    FinishImageList(item);
}

void TNEWDATAFORM::FinishImageList(TItemData* item)
{
    TListView& list = *lvSelectedList;
    CheckMixedPlanes();
    list.CustomSort(CompareSeriesImages, 0);
    RemoveDuplicateImages();

    if (item != nullptr && item->ImageItems.empty())
        for (int32_t i = 0; i < list.Items().Count(); ++i)
            item->ImageItems.push_back(copyRow(*list.Items()[i]).release());
}
