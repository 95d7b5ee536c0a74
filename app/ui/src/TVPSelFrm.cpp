#include "TVPSelFrm.h"

#include "NotYetBuilt.h"

TVPSelFrm* VPSelFrm = nullptr;

TVPSelFrm::TVPSelFrm(QWidget*) : TForm(nullptr)
{
    NOT_YET_BUILT();
}
