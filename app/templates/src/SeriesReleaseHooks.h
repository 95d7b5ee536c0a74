#pragma once
// The controller form's hooks run when the image store releases a series.
// Built with the server-held settings and display templates.

class TItemData;

// TNEWDATAFORM::OnSeriesReleased: repaints the navigator's active tree or
// drive page; the item data is not used.
void OnSeriesReleased(TItemData* itemData);
// TNEWDATAFORM::OnItemReleased: does nothing.
void OnItemReleased(TItemData* itemData);
