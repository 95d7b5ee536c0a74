/*
 * Finds the viewer interface behind an annotation call's QObject by a checked cast; null or any
 * other object gives null.
 */
#include "AnnotationViewer.h"

#include <QObject>

AnnotationProgramCalls AnnotationCalls;

IAnnotationViewer* AsAnnotationViewer(QObject* viewer)
{
    return dynamic_cast<IAnnotationViewer*>(viewer);
}

TDataMan* AnnotatedStore(QObject* viewer)
{
    const IAnnotationViewer* window = AsAnnotationViewer(viewer);
    return window != nullptr ? window->AnnotationStore() : nullptr;
}
