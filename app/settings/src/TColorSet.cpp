#include "TColorSet.h"

#include "NotYetBuilt.h"

TColorSet* frmColorSet = nullptr;

TColorSet::TColorSet(QWidget*) : TForm(nullptr)
{
    NOT_YET_BUILT();
}
