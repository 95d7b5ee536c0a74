// A deleted tree item must not be reached afterwards: the series records of
// the store keep the record and the item of the series they were loaded
// from, so both are cleared here before the item goes.

#include "ImageStoreState.h"
#include "TDataMan.h"
#include "TNEWDATAFORM.h"

void TNEWDATAFORM::ForgetDeletedTreeItem(TElTreeItem* item, TItemData* data)
{
    if (item == nullptr && data == nullptr) {
        return;
    }
    if (DataMan != nullptr) {
        for (int32_t slot = 0; slot < MAX_SERIES; ++slot) {
            SerieBilder* series = DataMan->HasSerieBilder(slot);
            if (series == nullptr) {
                continue;
            }
            if ((data != nullptr && series->ItemData == data) || (item != nullptr && series->TreeItem == item)) {
                series->ItemData = nullptr;
                series->TreeItem = nullptr;
            }
        }
    }
    if (item != nullptr && LastOpenedTreeItem == item) {
        LastOpenedTreeItem = nullptr;
    }
    if (ForgetTreeItemInViewersCall) {
        ForgetTreeItemInViewersCall(item, data);
    }
}
