#include "TfrmScan.h"

#include "ControllerGlobals.h"
#include "NotYetBuilt.h"
#include "TOpticalDriveData.h"

TfrmScan* frmScan = nullptr;

bool ScanStopped(const TOpticalDriveData* drive)
{
    return StopFlag || drive->StopRequested != 0;
}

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
