#include "TDragDropViewport.h"

#include "NotYetBuilt.h"

TDragDropViewport* DragDropViewport = nullptr;

TDragDropViewport::TDragDropViewport(QWidget*) : TForm(nullptr)
{
    NOT_YET_BUILT();
}
