#include "SettingsDialogCalls.h"

#include "TColorSet.h"
#include "TzComboBox.h"

void SelectStudyNotFoundEntry(int32_t entry)
{
    // Code chooses the entry: the list's handler does not run, so the
    // setting stays as the caller left it.
    if (frmColorSet == nullptr || frmColorSet->zcComboBox5 == nullptr)
        return;
    frmColorSet->zcComboBox5->SetItemIndex(entry >= 0 && entry < frmColorSet->zcComboBox5->count() ? entry : -1);
}
