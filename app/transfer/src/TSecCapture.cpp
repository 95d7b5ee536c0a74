#include "TSecCapture.h"

#include "NotYetBuilt.h"

TSecCapture* SecCapture = nullptr;

TSecCapture::TSecCapture(QWidget*) : TForm(nullptr)
{
    NOT_YET_BUILT();
}
