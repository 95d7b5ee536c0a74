#include "TToolIconForm.h"

#include "NotYetBuilt.h"

TToolIconForm* ToolIconForm = nullptr;

TToolIconForm::TToolIconForm(QWidget* parent) : TForm(parent)
{
    NOT_YET_BUILT();
}

void TToolIconForm::AddToolIcon(int32_t, int32_t, int32_t, const QString&)
{
    NOT_YET_BUILT();
}

void TToolIconForm::ToolIconClick(QObject*)
{
    NOT_YET_BUILT();
}
