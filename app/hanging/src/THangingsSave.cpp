#include "THangingsSave.h"

#include "NotYetBuilt.h"

THangingsSave* HangingsSave = nullptr;

THangingsSave::THangingsSave(QWidget*) : TForm(nullptr)
{
    NOT_YET_BUILT();
}
