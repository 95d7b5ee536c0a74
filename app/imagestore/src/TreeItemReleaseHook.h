#pragma once
// Clearing a deleted tree item and its record out of the store's series
// records (TNEWDATAFORM::ForgetDeletedTreeItem does it before the item goes).

class TDataMan;
class TElTreeItem;
class TItemData;

// Every series record that points at the item or the record forgets both;
// nothing without a store or with neither given.
void ForgetTreeItemInSeries(TDataMan* store, TElTreeItem* item, TItemData* data);
