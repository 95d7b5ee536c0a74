// Dragging a patient, study, series or report out of a study tree: a picture
// of the row follows the mouse in a window of its own; the viewers take the
// drop from the controller form's dragged tree item.

#include "TNavigationForm.h"

#include "NavigationDragPicture.h"
#include "TDragForm.h"
#include "TElTree.h"
#include "TImage.h"
#include "TItemData.h"

#include <QCursor>

#include <algorithm>
#include <memory>

void TNavigationForm::ElTree1OleDragStart_(QObject* sender)
{
    if (!LeftButtonDownCall || !LeftButtonDownCall())
        return;
    auto* tree = dynamic_cast<TElTree*>(sender);
    TElTreeItem* item = tree != nullptr ? tree->Selected() : nullptr;
    auto* data = item != nullptr ? static_cast<TItemData*>(item->Data) : nullptr;
    // Without the controller form nothing takes the drop.
    if (data == nullptr || !NavigationCalls.SetDraggedTreeItem)
        return;
    if (!data->IsSeries() && !data->IsStudy() && !data->IsPatient() && !data->IsReport())
        return;

    // The row's text cell, no wider than the patient tree leaves room for.
    const QRect row = tree->ItemRect(item);
    const int32_t textLeft = tree->TextCellLeft(item->Level());
    QRect text(textLeft, row.top(), std::max(1, row.right() + 1 - textLeft), std::max(1, row.height()));
    const int32_t widest = ElTree1 != nullptr ? ElTree1->width() - 50 : text.width();
    text.setWidth(std::max(1, std::min(text.width(), widest)));

    auto drag = std::make_unique<TDragForm>(this);
    drag->resize(text.size());
    const QPoint cursorAtStart = QCursor::pos();
    // The window is borderless, so no caption height comes on top.
    drag->move(tree->viewport()->mapToGlobal(text.topLeft()));

    drag->Image1->Picture() = QImage(text.size(), QImage::Format_RGB32);
    DrawTreeItemDragPicture(drag->Image1->Picture(), item);
    NavigationCalls.SetDraggedTreeItem(item);
    drag->show();
    drag->move(drag->pos() + (QCursor::pos() - cursorAtStart));

    item->RedrawItem(false);
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    if (MoveLoopCall)
        MoveLoopCall(drag.get(), QCursor::pos());
}
