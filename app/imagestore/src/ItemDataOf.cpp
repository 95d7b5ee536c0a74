/*
 * Reads a navigation item's untyped Data pointer as its TItemData record.
 */
#include "ItemDataOf.h"

#include "TElTree.h"
#include "TItemData.h"

namespace itemload {

TItemData* DataOf(TElTreeItem* item)
{
    return item != nullptr ? static_cast<TItemData*>(item->Data) : nullptr;
}

} // namespace itemload
