#include "TStatusInfoFrm.h"

#include "NotYetBuilt.h"

TStatusInfoFrm* StatusInfoFrm = nullptr;

TStatusInfoFrm::TStatusInfoFrm(QWidget*) : TForm(nullptr)
{
    NOT_YET_BUILT();
}
