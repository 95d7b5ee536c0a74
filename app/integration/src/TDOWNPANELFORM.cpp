#include "TDOWNPANELFORM.h"

#include "NotYetBuilt.h"

TDOWNPANELFORM::TDOWNPANELFORM(QWidget*) : TForm(nullptr)
{
    NOT_YET_BUILT();
}
