#include "TSecCapture.h"

#include "DicomNodeList.h"
#include "NotYetBuilt.h"

TSecCapture* SecCapture = nullptr;

TSecCapture::TSecCapture(QWidget*) : TForm(nullptr)
{
    ElTree1 = MakeDestinationTree(this, true);
    NOT_YET_BUILT();
}
