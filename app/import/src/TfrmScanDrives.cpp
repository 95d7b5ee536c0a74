// The scan form's watch over the machine's drives: device-change broadcasts
// become drive reports to the navigation window (after a short delay, so
// that the file system is ready), the drives present at start-up are
// reported once, and the tray of a drive is opened or closed.

#include "TfrmScan.h"

#include "QVLog.h"
#include "SettingsGlobals.h"
#include "TNavigationForm.h"
#include "TOpticalDriveData.h"
#include "WinDeviceChange.h"
#include "WinWindows.h"

#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <unistd.h>

bool CheckingDiscsAndDrives = false;

TfrmScan::TfrmScan(QWidget*) : TForm(nullptr)
{
    SetCaption("Scan");
    resize(507, 352);
    hide();
    m_handle = RegisterWindow(this, "TfrmScan",
                              [this](UINT message, WPARAM wParam, LPARAM lParam) { return WndProc(message, wParam, lParam); });
    // The form lives until the process ends, and with it the watch.
    m_mountWatcher = std::make_unique<MountWatcher>();
}

TfrmScan::~TfrmScan() = default;

LRESULT TfrmScan::WndProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const WPARAM event = wParam & 0xFFFF;
    if (message == WM_DEVICECHANGE && (event == DBT_DEVICEARRIVAL || event == DBT_DEVICEREMOVECOMPLETE) &&
        lParam != 0) {
        const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(lParam);
        if (header->dbch_devicetype == DBT_DEVTYP_VOLUME) {
            const auto* volume = static_cast<const DEV_BROADCAST_VOLUME*>(header);
            // Network volumes are no media: the message ends here.
            if (volume->dbcv_flags == DBTF_NET)
                return 0;
            if (!volume->dbcv_drive.empty() && !IsFloppyDrive(volume->dbcv_drive) && AutoDetectDiscs) {
                auto* timer = new TDriveTimer(this);
                timer->Drive = volume->dbcv_drive;
                timer->Arrived = event == DBT_DEVICEARRIVAL;
                timer->OnTimer = [this, timer] { DriveTimerTimer(timer); };
                timer->SetInterval(100);
                timer->SetEnabled(true);
            }
        }
    }
    return DefaultWindowProcCall ? DefaultWindowProcCall(message, wParam, lParam) : 0;
}

void TfrmScan::DriveTimerTimer(QObject* sender)
{
    auto* timer = dynamic_cast<TDriveTimer*>(sender);
    if (timer == nullptr)
        return;
    timer->SetEnabled(false);
    const TQVString drive = timer->Drive;
    const bool arrived = timer->Arrived;
    // Each change has a timer of its own; once fired it is done with.
    timer->deleteLater();
    foundDrive(drive, arrived, !arrived);
}

void TfrmScan::foundDrive(const TQVString& drive, bool arrived, bool removed)
{
    if (FoundDriveCall)
        FoundDriveCall(drive, arrived, removed);
    else if (NavigationForm != nullptr)
        NavigationForm->foundDrive(drive, arrived, removed);
}

void TfrmScan::CheckDiscsAndDrives()
{
    QV_LOG(QV_LOG_INFO, "Check for discs and drives");
    if (CheckingDiscsAndDrives)
        return;
    CheckingDiscsAndDrives = true;
    try {
        for (const std::string& drive : Drives.LogicalDriveStrings()) {
            const uint32_t type = Drives.DriveType(drive);
            if ((type == DRIVE_CDROM || type == DRIVE_REMOVABLE) && !IsFloppyDrive(drive))
                foundDrive(drive, false, false);
        }
    } catch (...) {
        // A failing drive ends the walk; the drives found so far keep their pages.
    }
    CheckingDiscsAndDrives = false;
}

void TfrmScan::EjectMedia(TOpticalDriveData* drive)
{
    ControlTray(drive, CDROMEJECT);
}

void TfrmScan::LoadMedia(TOpticalDriveData* drive)
{
    ControlTray(drive, CDROMCLOSETRAY);
}

void TfrmScan::ControlTray(const TOpticalDriveData* drive, unsigned long request)
{
    if (drive == nullptr)
        return;
    // The tray belongs to the whole disk, not to one of its partitions.
    const std::string disk = Drives.WholeDisk(drive->Name);
    if (disk.empty())
        return;
    const std::string device = "/dev/" + disk;
    if (DeviceControlCall) {
        DeviceControlCall(device, request);
        return;
    }
    const int descriptor = ::open(device.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return;
    // What the drive answers changes nothing: a tray that does not move stays as it is.
    (void)::ioctl(descriptor, request);
    ::close(descriptor);
}

MountWatcher* TfrmScan::DeviceWatcher() const
{
    return m_mountWatcher.get();
}
