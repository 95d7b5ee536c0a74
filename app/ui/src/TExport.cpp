#include "TExport.h"

#include "NotYetBuilt.h"

TExport* Export = nullptr;

TExport::TExport(QWidget* parent) : TForm(parent)
{
    NOT_YET_BUILT();
}
