// A deleted tree item must not be reached afterwards: the series records of
// the store keep the record and the item of the series they were loaded
// from, so both are cleared here before the item goes.

#include "TreeItemReleaseHook.h"

#include "ImageStoreRecords.h"
#include "TDataMan.h"

void ForgetTreeItemInSeries(TDataMan* store, TElTreeItem* item, TItemData* data)
{
    if (store == nullptr || (item == nullptr && data == nullptr)) {
        return;
    }
    for (int32_t slot = 0; slot < MAX_SERIES; ++slot) {
        SerieBilder* series = store->HasSerieBilder(slot);
        if (series == nullptr) {
            continue;
        }
        if ((data != nullptr && series->ItemData == data) || (item != nullptr && series->TreeItem == item)) {
            series->ItemData = nullptr;
            series->TreeItem = nullptr;
        }
    }
}
