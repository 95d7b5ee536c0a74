// The controller form's walk to the next or previous viewer window (the Tab
// key of a viewer window and its Shift form).

#include "TNEWDATAFORM.h"

#include "TFORM_MAIN.h"
#include "ViewerTableWalk.h"

void TNEWDATAFORM::SelectNextViewport(TFORM_MAIN* start)
{
    if (start == nullptr)
        start = GetActiveViewport();
    if (TFORM_MAIN* next = WalkViewerTable(start, 1))
        SelectViewport(next, nullptr, true, true);
}

void TNEWDATAFORM::SelectPreviousViewport(TFORM_MAIN* start)
{
    if (start == nullptr)
        start = GetActiveViewport();
    if (TFORM_MAIN* previous = WalkViewerTable(start, -1))
        SelectViewport(previous, nullptr, true, true);
}
