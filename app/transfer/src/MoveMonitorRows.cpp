// The transfer monitor's rows from the status records of the move jobs.

#include "TMoveMonitor.h"

#include "QVSingleMoveData.h"
#include "StartupToolForms.h"
#include "TElTree.h"

void ShowMoveStatusRow(const TQVString& record)
{
    if (frmMoveMonitor == nullptr || frmMoveMonitor->ElTree1 == nullptr)
        return;
    QVSingleMoveData data;
    data.FromText(record);
    TElTree* tree = frmMoveMonitor->ElTree1;
    const auto fill = [&data](TElTreeItem* row) {
        row->SetText(data.GetPatient());
        row->SetColumnText(0, data.GetStudy());
        row->SetColumnText(1, data.GetProgress());
        row->SetColumnText(2, data.GetDestination());
        // A failed job tells why where its state shows, without its log;
        // the hints hold the whole reason where the column cuts it short.
        row->SetColumnText(3, data.GetReason().empty() ? data.GetStatus()
                                                       : data.GetStatus() + ": " + data.GetReason());
        row->SetHint(data.GetReason());
        row->SetColumnHint(3, data.GetReason());
    };
    // A tag of 0 never matches: a status of number 0 always makes a row.
    for (int32_t i = 0; i < tree->Items().RootCount(); ++i) {
        TElTreeItem* row = tree->Items().RootItem(i);
        if (row->Tag != 0 && row->Tag == data.GetNumber()) {
            fill(row);
            frmMoveMonitor->FitColumnsToRows();
            return;
        }
    }
    TElTreeItem* row = tree->Items().AddItem(nullptr);
    row->MoveToIns(nullptr, 0);
    // The monitor's rows are 19 pixels high.
    row->SetOwnerHeight(false);
    row->SetHeight(19);
    fill(row);
    row->Tag = data.GetNumber();
    frmMoveMonitor->FitColumnsToRows();
}
