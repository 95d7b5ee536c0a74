/*
 * Turns one row of the dataset into a root item of the favourites tree. The values are read and
 * checked before the tree is touched, so a refused row leaves no half-made item; then the place is
 * found, and the item is appended and moved there.
 */
#include "FavouriteToolRows.h"

#include "IQVDataset.h"
#include "QVTextHelpers.h"
#include "RowValues.h"
#include "TElTree.h"
#include "TNavigationForm.h"

#include <string>

void AddFavouriteToolRow(IQVDataset* row)
{
    TElTree* tree = NavigationForm != nullptr ? NavigationForm->FavouritesTree() : nullptr;
    if (row == nullptr || tree == nullptr)
        return;
    const auto section = rowvalues::Find(row, 0x9913, 0x1041);
    const auto tool = rowvalues::Find(row, 0x9913, 0x1043);
    const auto position = rowvalues::Find(row, 0x9913, 0x1049);
    const auto description = rowvalues::Find(row, 0x9913, 0x1044);
    if (!section || !tool || !position || !description || QVAtoi(*section) != 0)
        return;
    const int32_t sortPosition = QVAtoi(*position);
    // Behind the last item whose position does not exceed the row's: equal
    // positions keep their order of arrival.
    int32_t insertAt = 0;
    // Runs through to the end instead of stopping at the first higher position. With 1, 3, 3, 5 in
    // the tree, a row of position 3 goes to index 3, before the 5.
    for (int32_t i = 0; i < tree->Items().RootCount(); ++i) {
        if (QVAtoi(tree->Items().RootItem(i)->ColumnText(0)) <= sortPosition)
            insertAt = i + 1;
    }
    TElTreeItem* item = tree->Items().AddChild(nullptr, *description);
    // The next rows read this text back to find their own place, so it has to be the bare number.
    item->SetColumnText(0, std::to_string(sortPosition));
    item->MoveToIns(nullptr, insertAt);
    item->Tag = QVAtoi(*tool);
    item->ImageIndex = NavigationForm->AddToolIcon(QVAtoi(*tool));
}
