#include "TToolIconForm.h"

#include "NotYetBuilt.h"

TToolIconForm* ToolIconForm = nullptr;

TToolIconForm::TToolIconForm(QWidget* parent) : TForm(parent)
{
    NOT_YET_BUILT();
}
