/*
 * Routes ScanImportFolder on the form straight to the NOT_YET_BUILT macro.
 */
#include "NotYetBuilt.h"
#include "TNEWDATAFORM.h"

void TNEWDATAFORM::ScanImportFolder()
{
    NOT_YET_BUILT();
}
