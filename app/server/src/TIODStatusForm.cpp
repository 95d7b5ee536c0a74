#include "TIODStatusForm.h"

#include "NotYetBuilt.h"

TIODStatusForm* IODStatusForm = nullptr;

TIODStatusForm::TIODStatusForm(QWidget*) : TForm(nullptr)
{
    NOT_YET_BUILT();
}
