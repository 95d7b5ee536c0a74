#include "TSCSendStatus.h"

#include "NotYetBuilt.h"

TSCSendStatus* SCSendStatus = nullptr;

TSCSendStatus::TSCSendStatus(QWidget*) : TForm(nullptr)
{
    NOT_YET_BUILT();
}
