#include "TDensityForm.h"

#include "NotYetBuilt.h"

TDensityForm* DensityForm = nullptr;

TDensityForm::TDensityForm(QWidget*) : TForm(nullptr)
{
    NOT_YET_BUILT();
}
