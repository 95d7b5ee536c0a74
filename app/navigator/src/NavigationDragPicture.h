#pragma once
// The picture of a tree item while it is dragged out of a study tree.

class QImage;
class TElTreeItem;

// Draws the item's row (thumbnail and texts, white on the highlight colour in
// a frame) into the image at its size; nothing for a null image or item.
void DrawTreeItemDragPicture(QImage& image, TElTreeItem* item);
