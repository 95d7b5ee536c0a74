#pragma once
// The removable-media watcher and import scanner: one instance, made hidden
// by the start-up sequence and kept until the process ends. It reads the
// index files of folders and media (DICOMDIR, Catalogue.xml, content.inv)
// into the scan list of a media page, scans folders file by file, and writes
// content.inv.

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

    // Appends the image rows of folder + "/content.inv" to the page's scan
    // list and its report rows to the controller form's report list. 0 when
    // read or stopped, -1 when the file is missing or cannot be read, -5
    // without a page; a first line that is no number raises EConvertError.
    int32_t ReadContentInv(TOpticalDriveData* drive, const TQVString& folder);
    // Writes folder + "/content.inv" from the page's scan list and the
    // controller form's report list: 0 written, -1 without page or list, -2
    // when the file cannot be created; a failure while writing raises.
    int32_t WriteContentInv(TOpticalDriveData* drive, const TQVString& folder);

    // One scan-list row per IMAGE record of folder + "/DICOMDIR", sorted. -5
    // without a page, -1 when the DICOMDIR is missing or cannot be opened,
    // else the number of rows added.
    int32_t ReadDicomDir(TOpticalDriveData* drive, const TQVString& folder);

    // One scan-list row per file entry of folder + "/Catalogue.xml".
    void ReadCatalogueXml(TOpticalDriveData* drive, const TQVString& folder);

    // Imports a folder by scanning its files.
    void ScanFolder(TOpticalDriveData* drive, const TQVString& folder, int32_t depth);

    // Shows the value in the page's status label of that name.
    void SetStatusText(TOpticalDriveData* drive, const TQVString& labelName, const TQVString& value);

    // Inserts the scan results into the navigator.
    void InsertScanResults(TOpticalDriveData* drive);
};

// The instance; null until the start-up sequence makes it.
extern TfrmScan* frmScan;
