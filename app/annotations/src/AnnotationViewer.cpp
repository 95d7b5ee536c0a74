#include "AnnotationViewer.h"

#include <QObject>

AnnotationProgramCalls AnnotationCalls;

IAnnotationViewer* AsAnnotationViewer(QObject* viewer)
{
    return dynamic_cast<IAnnotationViewer*>(viewer);
}
