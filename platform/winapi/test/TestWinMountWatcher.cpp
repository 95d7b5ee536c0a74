// The mount watcher over mount tables and block-device trees the tests
// write: which mounts become volume broadcasts to the program's windows, the
// drive list and whole disks, and the watch over the live table.

#include "WinDeviceChange.h"
#include "WinDrives.h"
#include "WinMountWatcher.h"
#include "WinWindowTestSupport.h"
#include "WinWindows.h"

#include <gtest/gtest.h>

#include <QObject>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Drives a mount watcher with a made-up mount table and block-device tree, and records the volume
// broadcasts that reach a window. The fixture builds the tree, writes a base table and registers
// the window; a test then makes a watcher, rewrites the table and calls Reread, which compares it
// with the state known before. A watcher takes the table it finds at construction as known, so the
// base must be written first. The later tests cover the live table, the drive list and the naming
// of whole disks and floppies.
std::string MountLine(int id, const std::string& point, const std::string& type, const std::string& source)
{
    return std::to_string(id) + " 1 8:1 / " + point + " rw,relatime shared:1 - " + type + " " + source + " rw\n";
}

// A machine: a fixed disk vda with its partition, a CD drive sr0, a USB
// stick sdb with partition sdb1, a floppy fd0 and a loop device.
class MountWatcherTest : public ::testing::Test
{
protected:
    MountWatcherTest()
    {
        winapitest::testApplication();
        const fs::path devices = root / "devices";
        fs::create_directories(block);
        // Each pair is a device name and the text of its "removable" file, where 1 marks a device
        // with removable media.
        for (const auto& [name, removable] : std::vector<std::pair<std::string, std::string>>{
                 {"vda", "0"}, {"sr0", "1"}, {"sdb", "1"}, {"fd0", "1"}, {"loop0", "0"}}) {
            fs::create_directories(devices / name);
            std::ofstream(devices / name / "removable") << removable << "\n";
            // A relative link counts from the folder that holds it, so "../devices/vda" in block
            // leads to devices/vda below the root.
            fs::create_directory_symlink(fs::path("../devices") / name, block / name);
        }
        // A partition lies inside its disk's folder and has no "removable" file of its own, so for
        // sdb1 the answer has to come from sdb. The link takes just the last name: "sdb/sdb1"
        // appears in block as "sdb1".
        for (const char* partition : {"vda/vda1", "sdb/sdb1"}) {
            fs::create_directories(devices / partition);
            fs::create_directory_symlink(fs::path("../devices") / partition, block / fs::path(partition).filename());
        }
        // The mounts that stay in the tests' tables: the root on the fixed disk and one without a
        // device. Neither may cause a broadcast.
        base = MountLine(20, "/", "ext4", "/dev/vda1") + MountLine(21, "/proc", "proc", "proc");
        writeTable(base);
        receiver = std::make_unique<QObject>();
        window = RegisterWindow(receiver.get(), "MountWatcherTestWindow", [this](UINT message, WPARAM wParam, LPARAM lParam) {
            if (message == WM_DEVICECHANGE) {
                const auto* volume = reinterpret_cast<const DEV_BROADCAST_VOLUME*>(lParam);
                // A broadcast is kept as event, device type, drive and flags in one text. The
                // arrival of the stick reads "32768 2 sdb1 0", since DBT_DEVICEARRIVAL is 0x8000.
                seen.push_back(std::to_string(wParam) + " " + std::to_string(volume->dbch_devicetype) + " " +
                               volume->dbcv_drive + " " + std::to_string(volume->dbcv_flags));
            }
            return LRESULT(0);
        });
    }

    // The window goes before the members do, because its handler writes to the list of broadcasts
    // through this fixture.
    ~MountWatcherTest() override { DestroyWindow(window); }

    // Written in place, as the kernel's table keeps its file.
    void writeTable(const std::string& text) { std::ofstream(table, std::ios::trunc) << text; }

    MountWatcher::Options options() const { return {table.string(), block.string()}; }

    // The order of these members matters: root is made from folder, and block and table are made
    // from root.
    winapitest::TempFolder folder{"devodir-mountwatch"};
    fs::path root{folder.path()};
    fs::path block = root / "block";
    fs::path table = root / "mountinfo";
    std::string base;
    std::unique_ptr<QObject> receiver;
    HWND window = nullptr;
    std::vector<std::string> seen;
};

// The event numbers as text, in the form in which the handler puts them at the front of a record.
const std::string Arrival = std::to_string(DBT_DEVICEARRIVAL);
const std::string Removal = std::to_string(DBT_DEVICEREMOVECOMPLETE);

TEST_F(MountWatcherTest, MountsOfRemovableAndOpticalDrivesAreBroadcastOnceEach)
{
    MountWatcher watcher(options());
    // The constructor has already taken in the base table, so a first reread finds no change.
    EXPECT_TRUE(watcher.Reread().empty());
    EXPECT_TRUE(seen.empty());

    // A stick mounted twice (a bind mount) arrives once; the CD arrives with it.
    writeTable(base + MountLine(40, "/media/u/STICK", "vfat", "/dev/sdb1") +
               MountLine(41, "/srv/stick", "vfat", "/dev/sdb1") + MountLine(42, "/media/u/CD", "iso9660", "/dev/sr0"));
    watcher.Reread();
    // Three new lines give two broadcasts, because both stick mounts have the source /dev/sdb1.
    EXPECT_EQ(seen, (std::vector<std::string>{Arrival + " 2 sdb1 0", Arrival + " 2 sr0 0"}));

    // Unchanged: nothing. One of two mounts of the stick gone: still there.
    seen.clear();
    watcher.Reread();
    writeTable(base + MountLine(40, "/media/u/STICK", "vfat", "/dev/sdb1") +
               MountLine(42, "/media/u/CD", "iso9660", "/dev/sr0"));
    watcher.Reread();
    EXPECT_TRUE(seen.empty());

    writeTable(base + MountLine(42, "/media/u/CD", "iso9660", "/dev/sr0"));
    watcher.Reread();
    // The last mount of the stick is gone, and that brings the removal. The CD is still mounted
    // and stays silent.
    EXPECT_EQ(seen, (std::vector<std::string>{Removal + " 2 sdb1 0"}));
}

TEST_F(MountWatcherTest, WhichMountsAreVolumes)
{
    // The broadcast text is the drive name and the flags. Network mounts carry their whole source
    // as the name and the flag 2, which is DBTF_NET; local drives carry the device name and 0.
    // Fixed disks, loop devices, mounts without a device and devices absent from the tree bring
    // nothing.
    const struct {
        const char* type;
        const char* source;
        const char* broadcast; // empty: none
    } cases[] = {
        {"nfs4", "server:/export", "server:/export 2"},
        {"cifs", "//nas/share", "//nas/share 2"},
        {"fuse.sshfs", "me@host:", "me@host: 2"},
        {"vfat", "/dev/fd0", "fd0 0"},
        {"ext4", "/dev/vda", ""},
        {"ext4", "/dev/loop0", ""},
        {"tmpfs", "tmpfs", ""},
        {"overlay", "overlay", ""},
        {"ext4", "/dev/nvme9n1", ""},
        {"ext4", "/dev/mapper/x", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.source);
        // Back to the base before the watcher is made, so that the mount of this case is new to
        // it.
        writeTable(base);
        MountWatcher watcher(options());
        seen.clear();
        writeTable(base + MountLine(50, "/mnt/x", c.type, c.source));
        watcher.Reread();
        // Taking the mount away again checks the removal under the same rule as the arrival.
        writeTable(base);
        watcher.Reread();
        if (std::string(c.broadcast).empty()) {
            EXPECT_TRUE(seen.empty());
        } else {
            // Both messages differ only in the event number. For the floppy the shared part is " 2
            // fd0 0".
            const std::string tail = std::string(" 2 ") + c.broadcast;
            EXPECT_EQ(seen, (std::vector<std::string>{Arrival + tail, Removal + tail}));
        }
    }
}

TEST_F(MountWatcherTest, AMissingTableIsWatchedForNothing)
{
    MountWatcher watcher({(root / "missing").string(), block.string()});
    // With no table to open there is nothing to watch, but the object can still be made and
    // reread.
    EXPECT_FALSE(watcher.Watching());
    EXPECT_TRUE(watcher.Reread().empty());
}

TEST(MountWatcherLive, WatchesTheProcessTableQuietlyAndClosesItsDescriptor)
{
    winapitest::testApplication();
    // Counts this process's descriptors that point at a mountinfo file.
    const auto tableDescriptors = [] {
        int n = 0;
        for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
            std::error_code error;
            // An entry can vanish between listing and reading, the listing's own descriptor for
            // one. With the error argument such an entry gives an empty path and not an exception.
            if (fs::read_symlink(entry.path(), error).string().find("mountinfo") != std::string::npos)
                ++n;
        }
        return n;
    };
    // The count is taken as a baseline, so the checks do not depend on what else has the table
    // open.
    const int before = tableDescriptors();
    {
        // The inner block ends the watcher's life before the last count, which must be back at the
        // baseline.
        MountWatcher watcher;
        EXPECT_TRUE(watcher.Watching());
        EXPECT_EQ(tableDescriptors(), before + 1);
        winapitest::pumpEvents();
        EXPECT_TRUE(watcher.Reread().empty());
    }
    EXPECT_EQ(tableDescriptors(), before);
}

TEST(DriveList, EveryBlockDeviceInNameOrderAndWholeDisks)
{
    winapitest::TempFolder folder{"devodir-drivelist"};
    const fs::path root = folder.path();
    const fs::path block = root / "block";
    fs::create_directories(block);
    // The devices are created out of name order, so the sorted list expected below cannot come
    // from the order of creation.
    for (const char* name : {"sr0", "sdb", "loop0", "fd0"}) {
        fs::create_directories(root / "devices" / name);
        fs::create_directory_symlink(fs::path("../devices") / name, block / name);
    }
    fs::create_directories(root / "devices/sdb/sdb1");
    fs::create_directory_symlink("../devices/sdb/sdb1", block / "sdb1");

    EXPECT_EQ(GetLogicalDriveStrings(block.string()),
              (std::vector<std::string>{"fd0", "loop0", "sdb", "sdb1", "sr0"}));
    // A folder that does not exist gives an empty list.
    EXPECT_TRUE(GetLogicalDriveStrings((root / "none").string()).empty());

    // A partition leads to its disk, and a disk to itself. The unknown name sr9 comes back
    // unchanged, while an empty name or one with a path separator gives an empty answer.
    const struct {
        const char* drive;
        const char* disk;
    } cases[] = {{"sdb1", "sdb"}, {"sdb", "sdb"}, {"sr0", "sr0"}, {"sr9", "sr9"}, {"", ""}, {"../x", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(WholeDiskOf(c.drive, block.string()), c.disk) << c.drive;

    // No folder is passed here and fd1 is in no tree above, so the name decides. A lone "f" is too
    // short to match.
    const struct {
        const char* drive;
        bool floppy;
    } floppies[] = {{"fd0", true}, {"fd1", true}, {"sdb1", false}, {"f", false}};
    for (const auto& c : floppies)
        EXPECT_EQ(IsFloppyDrive(c.drive), c.floppy) << c.drive;
}

TEST(DriveList, TheLiveProviderListsThisMachinesDevices)
{
    const TDriveProvider provider = TDriveProvider::System();
    // Runs over whatever devices this machine has. Without any, the loop checks nothing and the
    // test passes.
    for (const std::string& drive : provider.LogicalDriveStrings())
        EXPECT_NE(provider.DriveType(drive), DRIVE_NO_ROOT_DIR) << drive;
}

} // namespace
