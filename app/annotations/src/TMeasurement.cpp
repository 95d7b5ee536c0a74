#include "TMeasurement.h"

#include "NotYetBuilt.h"

TMeasurement* Measurement = nullptr;

TMeasurement::TMeasurement(QWidget*) : TForm(nullptr)
{
    NOT_YET_BUILT();
}
