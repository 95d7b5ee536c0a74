/*
 * Answers the call for a window preset row with NOT_YET_BUILT, without reading the row.
 */
#include "CWPresetRowCalls.h"

#include "NotYetBuilt.h"

void AddCWPresetRow(IQVDataset*)
{
    NOT_YET_BUILT();
}
