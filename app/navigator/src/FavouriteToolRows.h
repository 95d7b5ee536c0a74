#pragma once
// The favourite tools of the side bar as the server (or its cache) lists them.

class IQVDataset;

// TNEWDATAFORM::AddFavouriteToolRow: one row of section 0 (tool id, sort
// position, description) into the favourites tree, behind the last item
// whose position (the leading number of its column 0, 0 when none) does not
// exceed its own, with the tool's side-bar icon. A row of another section or
// lacking a key adds nothing. The caller keeps the row.
void AddFavouriteToolRow(IQVDataset* row);
