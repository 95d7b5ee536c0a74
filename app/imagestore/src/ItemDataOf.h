#pragma once
// The record a navigation item carries.

class TElTreeItem;
class TItemData;

namespace itemload {

// The item's record, null for no item or no record.
TItemData* DataOf(TElTreeItem* item);

} // namespace itemload
