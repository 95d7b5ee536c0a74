#include "TIODConStatus.h"

#include "NotYetBuilt.h"

TIODConStatus::TIODConStatus(QWidget*) : TForm(nullptr)
{
    NOT_YET_BUILT();
}
