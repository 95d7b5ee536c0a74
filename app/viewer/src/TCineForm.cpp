#include "TCineForm.h"

#include "NotYetBuilt.h"

TCineForm* CineForm = nullptr;

TCineForm::TCineForm(QWidget*, int32_t) : TForm(nullptr)
{
    NOT_YET_BUILT();
}
