// Painting, drawing, grabbing and moving annotations: built with the
// renderers and the select tool.

#include "AnnotationTextBox.h"
#include "BQVAnnotation.h"

#include "NotYetBuilt.h"

void QVAnnotationPointList::Paint(QObject*, TImage*, TImage*)
{
    NOT_YET_BUILT();
}

void QVAnnotationPointList::Draw(QObject*, HDC, bool, bool)
{
    NOT_YET_BUILT();
}

bool QVAnnotationPointList::HitTest(QObject*, TImage*, int32_t, int32_t, int32_t, int32_t,
                                    QVAnnotationPoint*& grabbed)
{
    NOT_YET_BUILT();
    grabbed = nullptr;
    return false;
}

void QVAnnotationPointList::MoveBy(QObject*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                   QVAnnotationPoint*)
{
    NOT_YET_BUILT();
}

void DrawAnnotationTextBox(BQVAnnotation*, QObject*, HDC, int32_t, int32_t, int32_t, int32_t, COLORREF, COLORREF,
                           const TQVString&, bool, bool)
{
    NOT_YET_BUILT();
}
