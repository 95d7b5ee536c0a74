#pragma once
// The removable-media watcher and import scanner: one instance, made hidden
// by the start-up sequence and kept until the process ends. It reads the
// index files of folders and media (DICOMDIR, Catalogue.xml, content.inv)
// into the scan list of a media page, scans folders file by file, and writes
// content.inv.

#include "PacedCall.h"
#include "TForm.h"
#include "TQVString.h"
#include "TTimer.h"
#include "WinDrives.h"
#include "WinMessages.h"
#include "WinMountWatcher.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class TOpticalDriveData;
struct IndexRefresh;

// What ReadContentInv answers for an index with a line longer than any row.
constexpr int32_t ContentInvDamaged = -3;

// A timer made for one device change: it carries the drive and whether the
// drive's volume arrived or went.
class TDriveTimer : public TTimer
{
public:
    using TTimer::TTimer;
    TQVString Drive;
    bool Arrived = false;
};

class TfrmScan : public TForm
{
public:
    // Hidden and without controls; its window receives the device-change
    // broadcasts of the mount watcher it starts.
    explicit TfrmScan(QWidget* owner);
    ~TfrmScan() override;

    // The form's window procedure: a volume that arrived or went (not a
    // network one, which ends here) gets a drive timer of 100 ms when
    // AutoDetectDiscs is on; every other message goes on to the default
    // procedure.
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam);
    // A drive timer fired: reports its drive to the navigation window and
    // frees the timer. Anything but a drive timer is left alone.
    void DriveTimerTimer(QObject* sender);
    // Reports every CD-ROM and removable drive (floppies excepted) to the
    // navigation window as present (neither arrived nor removed). Logs its
    // start; a call while one runs returns after the log line; an error ends
    // the walk silently.
    void CheckDiscsAndDrives();

    // Reads the folder's index ("content.inv") instead of the files, which is
    // much faster on a disc: image rows go to the page's scan list, report
    // rows to the controller form's report list. 0 when
    // read or stopped, -1 when the file is missing or cannot be read, -5
    // without a page, ContentInvDamaged (no rows) when a line is longer than
    // any row (MaxContentInvLine); a first line that is no number raises
    // EConvertError. The window answers while the index is read.
    // Only the rows whose files the index still describes are taken
    // (IndexedFolder): the files changed or added since it was written are
    // put into `refresh` for the caller to read, or without one read here
    // into the page's scan list.
    int32_t ReadContentInv(TOpticalDriveData* drive, const TQVString& folder, IndexRefresh* refresh = nullptr);
    // Writes folder + "/content.inv" from the page's scan list and the
    // controller form's report list: 0 written, -1 without page or list, -2
    // when the file cannot be created; a failure while writing raises.
    int32_t WriteContentInv(TOpticalDriveData* drive, const TQVString& folder);

    // One scan-list row per IMAGE record of folder + "/DICOMDIR", sorted. -5
    // without a page, -1 when the DICOMDIR is missing or cannot be opened,
    // DicomDirDamaged (no rows, told to the user in a message box) when its
    // records loop or nest too deep, else the number of rows added.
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
    // Opens and closes the tray of the page's drive (its whole disk). The
    // answer of the drive is not looked at; a device that cannot be opened
    // does nothing.
    void EjectMedia(TOpticalDriveData* drive);
    void LoadMedia(TOpticalDriveData* drive);

    // The drive questions (list, type, whole disk); tests replace them.
    TDriveProvider Drives = TDriveProvider::System();
    // Reports a drive; empty: TNavigationForm::foundDrive when the
    // navigation window exists.
    std::function<void(const TQVString& drive, bool arrived, bool removed)> FoundDriveCall;
    // The default window procedure the form passes messages on to; empty:
    // nothing more happens to them (0).
    std::function<LRESULT(UINT message, WPARAM wParam, LPARAM lParam)> DefaultWindowProcCall;
    // Sends a tray request to a device ("/dev/sr0"); empty: opens it
    // read-only and non-blocking and issues the request.
    std::function<void(const std::string& device, unsigned long request)> DeviceControlCall;

    HWND Handle() const { return m_handle; }
    // The watch over the mount table; null once it was stopped.
    MountWatcher* DeviceWatcher() const;
    // Ends the watch (its descriptor closed).
    void StopDeviceWatcher() { m_mountWatcher.reset(); }

private:
    void foundDrive(const TQVString& drive, bool arrived, bool removed);
    void ControlTray(const TOpticalDriveData* drive, unsigned long request);
    // One level of ScanFolder.
    int32_t scanFolderLevel(TOpticalDriveData* drive, const TQVString& folder, int32_t count);
    // Reads the named files of the folder into the page's scan list, as the
    // scan of a folder does.
    void readAgain(TOpticalDriveData* drive, const TQVString& folder, const std::vector<TQVString>& names);

    HWND m_handle = nullptr;
    std::unique_ptr<MountWatcher> m_mountWatcher;
    // The scan's walk through a medium's folders processes messages now and
    // then (ProcessMessages); one for all its levels.
    PacedCall m_scanMessages{[this] { ProcessMessages(); }};
    // The files a walk did not add, by the reader's answer; told in one line
    // per answer when the walk's top level ends.
    std::map<int32_t, size_t> m_notAdded;
    int32_t m_scanDepth = 0;
};

// Whether a scan of the page is to end: the program stops (StopFlag) or the
// page's stop was asked for.
bool ScanStopped(const TOpticalDriveData* drive);

// The status of a page whose folder cannot be listed, naming it.
TQVString UnreadableFolderStatus(const TQVString& folder);

// Set while CheckDiscsAndDrives runs.
extern bool CheckingDiscsAndDrives;

// The instance; null until the start-up sequence makes it.
extern TfrmScan* frmScan;
