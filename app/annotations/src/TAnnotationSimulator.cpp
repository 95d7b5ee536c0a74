#include "TAnnotationSimulator.h"

#include "NotYetBuilt.h"

TAnnotationSimulator* AnnotationSimulator = nullptr;

TAnnotationSimulator::TAnnotationSimulator(QWidget*) : TForm(nullptr)
{
    NOT_YET_BUILT();
}
