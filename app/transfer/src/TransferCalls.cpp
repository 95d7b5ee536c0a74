/*
 * Defines UpdateMoveMonitorRow, whose string argument is unnamed and so never read.
 */
#include "NotYetBuilt.h"
#include "TNEWDATAFORM.h"

void TNEWDATAFORM::UpdateMoveMonitorRow(const TQVString&)
{
    NOT_YET_BUILT();
}
