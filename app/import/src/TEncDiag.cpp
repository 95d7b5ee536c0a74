#include "TEncDiag.h"

#include "NotYetBuilt.h"

TEncDiag* EncDiag = nullptr;

TEncDiag::TEncDiag(QWidget* parent) : TForm(parent)
{
    NOT_YET_BUILT();
}
