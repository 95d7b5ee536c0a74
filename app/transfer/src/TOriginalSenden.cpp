#include "TOriginalSenden.h"

#include "NotYetBuilt.h"

TOriginalSenden* OriginalSenden = nullptr;

TOriginalSenden::TOriginalSenden(QWidget*) : TForm(nullptr)
{
    NOT_YET_BUILT();
}
