#include "TSmoothForm.h"

#include "NotYetBuilt.h"

TSmoothForm* SmoothForm = nullptr;

TSmoothForm::TSmoothForm(QWidget*) : TForm(nullptr)
{
    NOT_YET_BUILT();
}
