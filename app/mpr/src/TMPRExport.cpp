#include "TMPRExport.h"

#include "NotYetBuilt.h"

TMPRExport* MPRExport = nullptr;

TMPRExport::TMPRExport(QWidget* parent) : TForm(parent)
{
    NOT_YET_BUILT();
}
