#pragma once
// The removable-media watcher and import scanner. The start-up sequence makes the one instance, hidden;
// until its subsystem is built it is an empty form.

#include "TForm.h"
#include "TQVString.h"

#include <cstdint>

class TOpticalDriveData;

class TfrmScan : public TForm
{
public:
    explicit TfrmScan(QWidget* owner);

    // Reports every removable drive to the navigation window.
    void CheckDiscsAndDrives();

    // Imports a folder through its "content.inv" index.
    void ReadContentInv(TOpticalDriveData* drive, const TQVString& folder);

    // Imports a folder by scanning its files.
    void ScanFolder(TOpticalDriveData* drive, const TQVString& folder, int32_t depth);

    // Inserts the scan results into the navigator.
    void InsertScanResults(TOpticalDriveData* drive);
};

// The instance; null until the start-up sequence makes it.
extern TfrmScan* frmScan;
