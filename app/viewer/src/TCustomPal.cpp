#include "TCustomPal.h"

#include "NotYetBuilt.h"

TCustomPal* CustomPal = nullptr;

TCustomPal::TCustomPal(QWidget*) : TForm(nullptr)
{
    NOT_YET_BUILT();
}
