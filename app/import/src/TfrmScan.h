#pragma once
// The removable-media watcher and import scanner: one instance, made hidden
// by the start-up sequence and kept until the process ends. It reads the
// index files of folders and media (DICOMDIR, Catalogue.xml, content.inv)
// into the scan list of a media page, scans folders file by file, and writes
// content.inv.

#include "TForm.h"
#include "TQVString.h"

#include <cstdint>
#include <functional>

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

    // Lists the importable files of a folder (no trailing separator) in the
    // page's scan list: through its index file when it has one (DICOMDIR
    // before Catalogue.xml before content.inv, as the page's switches allow),
    // else file by file, entering sub-folders that have no index of their
    // own. Wrapped files are unwrapped first; when the image key does not
    // open one, the image password is asked for, at most five times per
    // folder. `count` is the number of files counted so far; returns the new
    // count, or -1 when this folder's scan ended because the password was not
    // supplied (a parent folder then keeps its own count and goes on).
    int32_t ScanFolder(TOpticalDriveData* drive, const TQVString& folder, int32_t count);

    // Shows the value in the page's status label of that name ("\\" shown
    // as one backslash, a leading one doubled) and lets the interface
    // repaint; nothing once the page or the program is stopping.
    void SetStatusText(TOpticalDriveData* drive, const TQVString& labelName, const TQVString& value);

    // Reads the folder's index file when the page's switches allow one that
    // exists; true when one was found (read or not: failures are logged).
    bool ReadFolderIndex(TOpticalDriveData* drive, const TQVString& folder);

    // Shows the image password dialog centred on the first monitor (the
    // start screen hidden) and returns its Tag: 0 confirmed, 1 cancelled.
    int32_t AskImagePassword();

    // Shows the dialog modally; empty: TEncDiag::ShowModal. Tests answer in
    // its place.
    std::function<void(class TEncDiag&)> ShowPasswordDialogCall;
    // Lets the interface process its messages during a scan; empty: the
    // application's ProcessMessages.
    std::function<void()> ProcessMessagesCall;
    void ProcessMessages();

    // Inserts the scan results into the navigator.
    void InsertScanResults(TOpticalDriveData* drive);
    // Opens and closes the tray of the page's optical drive.
    void EjectMedia(TOpticalDriveData* drive);
    void LoadMedia(TOpticalDriveData* drive);
};

// Whether a scan of the page is to end: the program stops (StopFlag) or the
// page's stop was asked for.
bool ScanStopped(const TOpticalDriveData* drive);

// The instance; null until the start-up sequence makes it.
extern TfrmScan* frmScan;
