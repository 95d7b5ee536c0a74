#include "TChangeWWWForm.h"

#include "NotYetBuilt.h"

TChangeWWWForm* ChangeWWWForm = nullptr;

TChangeWWWForm::TChangeWWWForm(QWidget*) : TForm(nullptr)
{
    NOT_YET_BUILT();
}
