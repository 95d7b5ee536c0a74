#pragma once
// The rows of image answers in the controller form's image list.

class IQVDataset;
class TListView;

// An image answer row appended to the list with a copy of the row; sub-item 9
// takes the running ListRowNumber. The caller keeps the row.
void AddImageRow(TListView& list, IQVDataset* row);
