// The tree's part in the in-program drag and its context-menu event.

#include "TElTree.h"

#include <QContextMenuEvent>

// Hands a press that moved far enough to OnOleDragStart or, with DragAllowed, to an in-program
// drag whose source is the tree; drops and context menus go to handlers in rows' area positions.
void TElTree::startInProgramDrag()
{
    m_inProgramDrag = false;
    if (!DragAllowed) {
        if (OnOleDragStart)
            OnOleDragStart(this);
        return;
    }
    bool canDrag = true;
    if (OnCanDrag)
        OnCanDrag(this, Selected(), canDrag);
    // A refusal leaves m_inProgramDrag false, so later moves of this press do nothing and its
    // release still runs OnMouseUp.
    if (!canDrag)
        return;
    m_inProgramDrag = true;
    if (OnStartDrag)
        OnStartDrag(this);
    InProgramDrag::Begin(this);
}

QWidget* TElTree::DragClient()
{
    return viewport();
}

bool TElTree::DragOver(QObject* source, int32_t x, int32_t y)
{
    // Without a handler every source is refused.
    bool accept = false;
    if (OnDragOver)
        OnDragOver(this, source, x, y, accept);
    return accept;
}

void TElTree::DragDrop(QObject* source, int32_t x, int32_t y)
{
    if (OnDragDrop)
        OnDragDrop(this, source, x, y);
}

void TElTree::contextMenuEvent(QContextMenuEvent* event)
{
    bool handled = false;
    if (OnContextPopup)
        OnContextPopup(this, viewport()->mapFromGlobal(event->globalPos()), handled);
    if (handled)
        event->accept();
    else
        QTreeWidget::contextMenuEvent(event);
}
