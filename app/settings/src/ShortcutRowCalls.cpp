/*
 * Holds the out-of-line body of AddShortcutRow, which leaves the passed row untouched.
 */
#include "ShortcutRowCalls.h"

#include "NotYetBuilt.h"

void AddShortcutRow(IQVDataset*)
{
    NOT_YET_BUILT();
}
