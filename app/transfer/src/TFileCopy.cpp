#include "TFileCopy.h"

#include "NotYetBuilt.h"

TFileCopy* FileCopy = nullptr;

TFileCopy::TFileCopy(QWidget* parent) : TForm(parent)
{
    NOT_YET_BUILT();
}
