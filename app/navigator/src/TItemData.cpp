#include "TItemData.h"

#include "IQVDataset.h"
#include "TListView.h"

TItemData::TItemData(IQVDataset* row) : m_dataset(row) {}

TItemData::~TItemData()
{
    ClearImageItems();
    while (!HangingDatasets.empty()) {
        delete HangingDatasets.front();
        HangingDatasets.pop_front();
    }
    while (!PresentationStates.empty()) {
        delete PresentationStates.front();
        PresentationStates.pop_front();
    }
}

void TItemData::ClearImageItems()
{
    while (!ImageItems.empty()) {
        TListItem* entry = ImageItems.front();
        ImageItems.pop_front();
        if (entry) {
            delete static_cast<IQVDataset*>(entry->Data);
            entry->Data = nullptr;
            // An entry that still sits in a list is taken out of it there;
            // the entries of the record live outside any list.
            if (entry->ListView()) {
                entry->Delete();
            } else {
                delete entry;
            }
        }
    }
}

int32_t TItemData::GetImageRemainder() const
{
    return m_imageTotal - m_imageStart;
}

int32_t TItemData::GetImageCount() const
{
    return m_imageRange ? m_imageStart : GetImageRemainder();
}
