/*
 * Makes the export form, whose constructor gives it its destination tree.
 */
#include "TMPRExport.h"

#include "DicomNodeList.h"
#include "NotYetBuilt.h"

TMPRExport* MPRExport = nullptr;

TMPRExport::TMPRExport(QWidget* parent) : TForm(parent)
{
    ElTree1 = MakeDestinationTree(this, false);
    NOT_YET_BUILT();
}
