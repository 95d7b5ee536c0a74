// The scan form's watch over removable media: mount tables and block-device
// trees written by the tests go through the real mount watcher to the form's
// window; the drive timers are fired by hand. Also the start-up report of
// present drives and the tray commands.

#include "ImportTestSupport.h"

#include "SettingsGlobals.h"
#include "WinDeviceChange.h"
#include "WinMountWatcher.h"
#include "WinWindows.h"

#include <QCoreApplication>
#include <QEvent>

#include <linux/cdrom.h>

#include <chrono>
#include <fstream>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;

// A value put back at the end of the test.
template <class T>
class KeepValue
{
public:
    // The old value is copied in the initializer list, before the body overwrites the target, so
    // m_old holds what was there before the test.
    KeepValue(T& value, T now) : m_ref(value), m_old(value) { m_ref = now; }
    // Runs when the owner goes, so the value is put back even when a fatal assertion leaves the
    // test early. The referenced variable must outlive this object.
    ~KeepValue() { m_ref = m_old; }
    KeepValue(const KeepValue&) = delete;
    KeepValue& operator=(const KeepValue&) = delete;

private:
    T& m_ref;
    T m_old;
};

// Builds one line in the layout of /proc/self/mountinfo. MountLine(40, "/media/u/STICK", "vfat",
// "/dev/sdb1") gives "40 1 8:1 / /media/u/STICK rw,relatime shared:1 - vfat /dev/sdb1 rw". The
// device number is 8:1 in every line, so only the id, mount point, type and source tell two mounts
// apart.
std::string MountLine(int id, const std::string& point, const std::string& type, const std::string& source)
{
    return std::to_string(id) + " 1 8:1 / " + point + " rw,relatime shared:1 - " + type + " " + source + " rw\n";
}

// The scan form with its reports recorded, and a machine of a fixed disk
// vda, a CD drive sr0 and a USB stick sdb with its partition sdb1.
class RemovableMediaTest : public importtest::ScanForms
{
protected:
    RemovableMediaTest() : autoDetect(AutoDetectDiscs, true)
    {
        const fs::path devices = root / "devices";
        fs::create_directories(block);
        for (const auto& [name, removable] :
             std::vector<std::pair<std::string, std::string>>{{"vda", "0"}, {"sr0", "1"}, {"sdb", "1"}}) {
            fs::create_directories(devices / name);
            std::ofstream(devices / name / "removable") << removable << "\n";
            // The link target is relative to the folder holding the link, so "../devices/sr0"
            // leads from block to its sibling devices, much as the links in /sys/class/block do.
            fs::create_directory_symlink(fs::path("../devices") / name, block / name);
        }
        // The partition lies inside its disk's folder and has no "removable" file of its own; that
        // it belongs to sdb shows only in where its link leads.
        fs::create_directories(devices / "sdb/sdb1");
        fs::create_directory_symlink("../devices/sdb/sdb1", block / "sdb1");
        base = MountLine(20, "/", "ext4", "/dev/vda") + MountLine(21, "/tmp", "tmpfs", "tmpfs");
        // The base mounts must be in the table before the watcher is made, as the tests expect
        // reports only for what changes after that.
        writeTable(base);
        watcher = std::make_unique<MountWatcher>(MountWatcher::Options{table.string(), block.string()});

        // A report is the drive's name and two digits, arrived then removed: "sdb1 10" is an
        // arrival, "sdb1 01" a removal, and "sdb1 00" a drive found present.
        scan->FoundDriveCall = [this](const TQVString& drive, bool arrived, bool removed) {
            reports.push_back(drive + " " + (arrived ? "1" : "0") + (removed ? "1" : "0"));
        };
        // Stands in for the default procedure and counts only device-change messages, so other
        // messages sent to the form do not disturb the number.
        scan->DefaultWindowProcCall = [this](UINT message, WPARAM, LPARAM) {
            if (message == WM_DEVICECHANGE)
                ++defaultSeen;
            return LRESULT(0);
        };
        // The lambdas below hold their own copy of the path and look drives up in the test's tree,
        // not among the devices of the machine running the test.
        const std::string folder = block.string();
        scan->Drives.DriveType = [folder](const std::string& drive) { return GetDriveType(drive, folder); };
        scan->Drives.WholeDisk = [folder](const std::string& drive) { return WholeDiskOf(drive, folder); };
    }

    // The temporary stream is closed at the end of the statement, so the whole text is on disk
    // before a following Reread.
    void writeTable(const std::string& text) { std::ofstream(table, std::ios::trunc) << text; }

    // Looks only at the form's direct children, and the cast leaves out its other child objects.
    // Timers waiting for their deferred deletion are still counted.
    std::vector<TDriveTimer*> driveTimers() const
    {
        std::vector<TDriveTimer*> timers;
        for (QObject* child : scan->children())
            if (auto* timer = dynamic_cast<TDriveTimer*>(child))
                timers.push_back(timer);
        return timers;
    }

    // Fires every drive timer by hand, as its 100 ms would, and lets the
    // freed ones go.
    void fireTimers()
    {
        // The loop runs over a copy of the list, so a handler that changes the form's children
        // does not upset it.
        for (TDriveTimer* timer : driveTimers()) {
            EXPECT_EQ(timer->Interval(), 100u);
            EXPECT_TRUE(timer->Enabled());
            scan->DriveTimerTimer(timer);
        }
        // Deferred deletions wait for an event loop, which these tests do not run; without this
        // call a finished timer would still be found among the children.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    KeepValue<bool> autoDetect;
    devodirtest::TempFolder machine{"devodir-machine"};
    // The paths are built from one another in the order they are declared, so machine must stay
    // first, then root, then block and table.
    fs::path root{machine.path()};
    fs::path block = root / "block";
    fs::path table = root / "mountinfo";
    std::string base;
    // Declared after the temporary folder and therefore destroyed before it, so the files it was
    // given are still there while it lives.
    std::unique_ptr<MountWatcher> watcher;
    std::vector<std::string> reports;
    int defaultSeen = 0;
};

TEST_F(RemovableMediaTest, AStickMountedAndUnmountedIsReportedAfterItsTimer)
{
    EXPECT_EQ(scan->Caption(), "Scan");
    EXPECT_EQ(scan->size(), QSize(507, 352));
    EXPECT_FALSE(scan->isVisible());
    EXPECT_NE(scan->Handle(), nullptr);
    EXPECT_EQ(FindWindowOfReceiver(scan.get()), scan->Handle());

    writeTable(base + MountLine(40, "/media/u/STICK", "vfat", "/dev/sdb1"));
    watcher->Reread();
    // Nothing before the timer fires; one timer for the one change.
    EXPECT_TRUE(reports.empty());
    ASSERT_EQ(driveTimers().size(), 1u);
    // The form passes the message on as well as starting its timer.
    EXPECT_EQ(defaultSeen, 1);
    fireTimers();
    EXPECT_EQ(reports, (std::vector<std::string>{"sdb1 10"}));
    EXPECT_TRUE(driveTimers().empty());

    // Writing the base table back drops the stick's line, which is how an unmount looks to the
    // watcher.
    writeTable(base);
    watcher->Reread();
    ASSERT_EQ(driveTimers().size(), 1u);
    fireTimers();
    EXPECT_EQ(reports, (std::vector<std::string>{"sdb1 10", "sdb1 01"}));
    EXPECT_TRUE(driveTimers().empty());
}

TEST_F(RemovableMediaTest, ATimerReportsWhenItsIntervalHasPassed)
{
    writeTable(base + MountLine(42, "/media/u/CD", "iso9660", "/dev/sr0"));
    watcher->Reread();
    // The bound only keeps a broken test from hanging; it measures nothing.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Here the timer is left to run by itself: the loop handles events until the first report
    // comes in.
    while (reports.empty() && std::chrono::steady_clock::now() < giveUp)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(reports, (std::vector<std::string>{"sr0 10"}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(driveTimers().empty());
}

TEST_F(RemovableMediaTest, NetworkAndOtherMountsReportNothing)
{
    const struct {
        const char* type;
        const char* source;
        int defaultSeen; // network volumes end in the form's procedure
    } cases[] = {
        {"nfs", "server:/export", 0}, {"cifs", "//nas/share", 0}, {"tmpfs", "tmpfs", 0}, {"ext4", "/dev/loop0", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        defaultSeen = 0;
        writeTable(base + MountLine(50, "/mnt/x", c.type, c.source));
        // Each case is mounted and then unmounted again, and neither change may start a timer.
        watcher->Reread();
        writeTable(base);
        watcher->Reread();
        EXPECT_EQ(defaultSeen, c.defaultSeen);
        EXPECT_TRUE(driveTimers().empty());
    }
    EXPECT_TRUE(reports.empty());
}

TEST_F(RemovableMediaTest, MessagesOfOtherKindsAreOnlyPassedOn)
{
    DEV_BROADCAST_HDR port;
    port.dbch_size = sizeof(port);
    port.dbch_devicetype = 3;
    DEV_BROADCAST_VOLUME floppy;
    floppy.dbch_devicetype = DBT_DEVTYP_VOLUME;
    floppy.dbcv_drive = "fd0";
    DEV_BROADCAST_VOLUME stick;
    stick.dbch_devicetype = DBT_DEVTYP_VOLUME;
    stick.dbcv_drive = "sdb1";
    const struct {
        WPARAM event;
        const DEV_BROADCAST_HDR* record;
    } cases[] = {
        {DBT_DEVICEARRIVAL, &port},
        {DBT_DEVICEARRIVAL, &floppy},
        {0x8003, &stick}, // a removal about to happen
        {DBT_DEVICEARRIVAL, nullptr},
    };
    for (const auto& c : cases)
        SendMessageA(scan->Handle(), WM_DEVICECHANGE, c.event, reinterpret_cast<LPARAM>(c.record));
    // A fifth message, which the recorder does not count: the four device changes above give the
    // expected 4.
    SendMessageA(scan->Handle(), WM_SIZE, 0, 0);
    EXPECT_EQ(defaultSeen, 4);
    EXPECT_TRUE(driveTimers().empty());

    // A plain timer is no drive timer.
    TTimer plain(scan.get());
    // The handler gets a general timer, so it has to tell a drive timer from others; the plain one
    // must stay enabled and a null one must be accepted.
    scan->DriveTimerTimer(&plain);
    scan->DriveTimerTimer(nullptr);
    EXPECT_TRUE(plain.Enabled());
    EXPECT_TRUE(reports.empty());
}

TEST_F(RemovableMediaTest, WithoutAutoDetectionNoChangeIsReported)
{
    // The fixture's autoDetect member puts the switch back afterwards. The message still reaches
    // the default procedure, but no timer is made.
    AutoDetectDiscs = false;
    writeTable(base + MountLine(40, "/media/u/STICK", "vfat", "/dev/sdb1"));
    watcher->Reread();
    EXPECT_EQ(defaultSeen, 1);
    EXPECT_TRUE(driveTimers().empty());
    EXPECT_TRUE(reports.empty());
}

TEST_F(RemovableMediaTest, StartUpReportsTheCdAndTheStickOnce)
{
    // A floppy drive that also calls itself removable; it must be missing from the reports below.
    fs::create_directories(root / "devices/fd0");
    std::ofstream(root / "devices/fd0/removable") << "1\n";
    fs::create_directory_symlink("../devices/fd0", block / "fd0");
    const std::string folder = block.string();
    scan->Drives.LogicalDriveStrings = [folder] { return GetLogicalDriveStrings(folder); };

    // A second check made while the first one reports does nothing.
    int nested = 0;
    scan->FoundDriveCall = [this, &nested](const TQVString& drive, bool arrived, bool removed) {
        reports.push_back(drive + " " + (arrived ? "1" : "0") + (removed ? "1" : "0"));
        // Only the first report starts a second check, while the flag is still set. Were that
        // check to run, drives would appear twice in the reports.
        if (nested++ == 0) {
            EXPECT_TRUE(CheckingDiscsAndDrives);
            scan->CheckDiscsAndDrives();
        }
    };
    devodirtest::LogCapture log;
    scan->CheckDiscsAndDrives();
    // Both the whole stick and its partition are reported, while the fixed disk vda is not.
    EXPECT_EQ(reports, (std::vector<std::string>{"sdb 00", "sdb1 00", "sr0 00"}));
    size_t infoLines = 0;
    for (const std::string& line : log.lines())
        if (line.find("Check for discs and drives") != std::string::npos && line.find("INFO") != std::string::npos)
            ++infoLines;
    EXPECT_EQ(infoLines, 2u);
    EXPECT_FALSE(CheckingDiscsAndDrives);
}

TEST_F(RemovableMediaTest, AFailingDriveEndsTheWalkSilently)
{
    // The second of three drives throws: sr0 has been reported by then and stays so, and sr1 is
    // never reached.
    scan->Drives.LogicalDriveStrings = [] { return std::vector<std::string>{"sr0", "sdb1", "sr1"}; };
    scan->Drives.DriveType = [](const std::string& drive) -> uint32_t {
        if (drive == "sdb1")
            throw std::runtime_error("device gone");
        return DRIVE_CDROM;
    };
    scan->CheckDiscsAndDrives();
    EXPECT_EQ(reports, (std::vector<std::string>{"sr0 00"}));
    // The flag has to be cleared after a failure too, or later checks would be taken for nested
    // ones and do nothing.
    EXPECT_FALSE(CheckingDiscsAndDrives);
}

TEST_F(RemovableMediaTest, TrayCommandsGoToTheWholeDisk)
{
    std::vector<std::string> calls;
    scan->DeviceControlCall = [&calls](const std::string& device, unsigned long request) {
        calls.push_back(device + (request == CDROMEJECT ? " eject" : request == CDROMCLOSETRAY ? " close" : " other"));
    };
    TOpticalDriveData stick("sdb1");
    TOpticalDriveData cd("sr0");
    // The partition is turned into its disk through Drives.WholeDisk, so sdb1 ends as /dev/sdb;
    // sr0 is a whole disk already and keeps its name.
    scan->EjectMedia(&stick);
    scan->LoadMedia(&cd);
    scan->EjectMedia(nullptr);
    // A name with a path in it must not reach the device call, where "/dev/" put before it would
    // lead out of that folder.
    TOpticalDriveData bad("../sda");
    scan->EjectMedia(&bad);
    EXPECT_EQ(calls, (std::vector<std::string>{"/dev/sdb eject", "/dev/sr0 close"}));
}

TEST_F(RemovableMediaTest, ADeviceThatCannotBeOpenedDoesNothing)
{
    // DeviceControlCall is not replaced here, so the form's own device access runs, with a name
    // that should not exist under /dev. Both calls must return without throwing.
    TOpticalDriveData missing("zz9");
    scan->EjectMedia(&missing);
    scan->LoadMedia(&missing);
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(driveTimers().empty());
}

} // namespace
