#include "TfrmScan.h"

#include "NotYetBuilt.h"

TfrmScan* frmScan = nullptr;

TfrmScan::TfrmScan(QWidget*) : TForm(nullptr)
{
    NOT_YET_BUILT();
}

void TfrmScan::CheckDiscsAndDrives()
{
    NOT_YET_BUILT();
}

void TfrmScan::InsertScanResults(TOpticalDriveData*)
{
    NOT_YET_BUILT();
}
