#include "TModSelForm.h"

#include "NotYetBuilt.h"

TModSelForm* ModSelForm = nullptr;

TModSelForm::TModSelForm(QWidget* parent) : TForm(parent)
{
    NOT_YET_BUILT();
}
