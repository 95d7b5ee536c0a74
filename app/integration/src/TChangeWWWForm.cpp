/*
 * Builds a form that ignores its owner argument and hides itself.
 */
#include "TChangeWWWForm.h"

TChangeWWWForm* ChangeWWWForm = nullptr;

TChangeWWWForm::TChangeWWWForm(QWidget*) : TForm(nullptr)
{
    hide();
}
