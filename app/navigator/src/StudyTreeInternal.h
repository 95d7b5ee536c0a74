#pragma once
// Small helpers the study tree units share.

#include "TQVString.h"

#include <functional>
#include <string>

class TElTree;
class TElTreeItem;
class TItemData;

namespace studytree {

// The record of an item, or null.
TItemData* RecordOf(TElTreeItem* item);

// Whether the tree is the navigation window's patient tree (asked through
// the form's seam; no navigation window: never).
bool IsNavigatorTree(const std::function<TElTree*()>& navigatorTree, TElTree* tree);

// Case-insensitive text comparison folding only the ASCII letters: the
// difference at the first differing position, else the difference of the
// lengths.
int CompareTextNoCase(const TQVString& a, const TQVString& b);

// The sort key of a patient row: its caption with the ASCII letters folded
// as CompareTextNoCase folds them, so the keys' byte order is the order the
// tree's compare handler gives patients. False (no key) for any other row,
// and while a called study's patient goes first (that rule looks into the
// studies and stays with the compare handler).
bool PatientSortKey(TElTreeItem* item, std::string& key);

} // namespace studytree
