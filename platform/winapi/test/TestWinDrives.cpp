// Drive type, mount point and volume information over block-device and
// label folders the tests build, and the live system's provider.

#include "WinDrives.h"
#include "WinapiTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// The parent folders are made first because an output stream creates the file but not its folder.
// The newline is added as the kernel does for its flag files, so the reader has to accept "1\n" as
// well as "1".
void WriteText(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text << "\n";
}

// A /sys/class/block look-alike: disks own their partitions' folders and the
// class folder links to both, as the kernel lays it out.
class DriveTypeTest : public ::testing::Test
{
protected:
    DriveTypeTest()
    {
        const fs::path devices = root / "devices";
        // No "removable" file is made here or for loop0, so sr0 must be recognised by its name,
        // and loop0 must count as fixed although the flag is absent.
        fs::create_directories(devices / "sr0");
        fs::create_directories(block);
        WriteText(devices / "sdb" / "removable", "1");
        // The partition gets no flag of its own; its answer has to come from the folder of the
        // disk that contains it.
        fs::create_directories(devices / "sdb" / "sdb1");
        WriteText(devices / "vda" / "removable", "0");
        fs::create_directories(devices / "vda" / "vda1");
        fs::create_directories(devices / "loop0");
        // A relative link target counts from the link's own folder: block/sdb holds
        // "../devices/sdb" and so leads to root/devices/sdb.
        for (const char* name : {"sr0", "sdb", "vda", "loop0"})
            fs::create_directory_symlink(fs::path("../devices") / name, block / name);
        // In the class folder sdb1 stands beside sdb, not below it. Only after following this link
        // is the parent folder the disk, which the flag lookup depends on.
        fs::create_directory_symlink("../devices/sdb/sdb1", block / "sdb1");
        fs::create_directory_symlink("../devices/vda/vda1", block / "vda1");
    }

    winapitest::TempFolder folder{"devodir-drives"};
    // Members are initialised in declaration order and before the constructor body, so folder must
    // stay above root, and root above block.
    fs::path root{folder.path()};
    fs::path block = root / "block";
};

TEST_F(DriveTypeTest, KindFollowsDeviceNameAndRemovableFlag)
{
    // The last three names would lead to folders that do exist if simply appended to the block
    // folder: "" to the folder itself, ".." to its parent and "../block/sr0" to a real drive. They
    // must still be refused as drive names.
    const struct {
        const char* drive;
        uint32_t type;
    } cases[] = {
        {"sr0", DRIVE_CDROM},       {"sdb", DRIVE_REMOVABLE},   {"sdb1", DRIVE_REMOVABLE},
        {"vda", DRIVE_FIXED},       {"vda1", DRIVE_FIXED},      {"loop0", DRIVE_FIXED},
        {"sr1", DRIVE_NO_ROOT_DIR}, {"", DRIVE_NO_ROOT_DIR},    {"..", DRIVE_NO_ROOT_DIR},
        {"../block/sr0", DRIVE_NO_ROOT_DIR},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetDriveType(c.drive, block.string()), c.type) << "drive " << c.drive;
}

class VolumeTest : public ::testing::Test
{
protected:
    VolumeTest() { fs::create_directories(labels); }

    // The link dangles, since "../../sr0" names nothing inside the temporary folder. A lookup can
    // therefore rely only on the device name in the link's target, not on a device being there.
    void Label(const std::string& linkName, const std::string& device)
    {
        fs::create_symlink(fs::path("../../") / device, labels / linkName);
    }

    winapitest::TempFolder folder{"devodir-volumes"};
    fs::path labels = fs::path(folder.path()) / "disk" / "by-label";
    // sr0 is mounted twice to show that the first entry wins, and the 40-character file system
    // name is there to be cut.
    std::vector<MountEntry> table{
        {"/", "/dev/vda1", "ext4"},
        {"/media/user/MY DISC", "/dev/sr0", "iso9660"},
        {"/mnt/again", "/dev/sr0", "iso9660"},
        {"/media/user/stick", "/dev/sdb1", std::string(40, 'f')},
    };
};

TEST_F(VolumeTest, MountedDriveGivesDecodedLabelAndFileSystem)
{
    // The doubled backslash puts the literal text MY\x20DISC on disk, the form udev gives a label
    // with a space.
    Label("MY\\x20DISC", "sr0");
    Label("ROOTFS", "vda1");
    // The old contents prove that the call overwrites both strings.
    std::string label = "old", fileSystem = "old";
    ASSERT_TRUE(GetVolumeInformation("sr0", label, fileSystem, table, labels.string()));
    EXPECT_EQ(label, "MY DISC");
    EXPECT_EQ(fileSystem, "iso9660");
    // The first mount of a device is its root.
    EXPECT_EQ(DriveMountPoint("sr0", table), "/media/user/MY DISC");
}

TEST_F(VolumeTest, UnlabelledUnmountedAndLongNames)
{
    Label("SR0STUFF", "sr01");
    std::string label = "old", fileSystem = "old";
    // Mounted without a label (a link to a device whose name merely starts alike does not count).
    ASSERT_TRUE(GetVolumeInformation("sdb1", label, fileSystem, table, labels.string()));
    EXPECT_EQ(label, "");
    // Of the 40 letters in the table just the permitted number comes back.
    EXPECT_EQ(fileSystem, std::string(MaxFileSystemNameLength, 'f'));

    // Refilled so that the failing call below has something to clear: a drive that is not mounted
    // gives false and two empty strings, not the previous drive's values.
    label = fileSystem = "old";
    EXPECT_FALSE(GetVolumeInformation("sr1", label, fileSystem, table, labels.string()));
    EXPECT_EQ(label, "");
    EXPECT_EQ(fileSystem, "");
    EXPECT_EQ(DriveMountPoint("sr1", table), "");
    EXPECT_EQ(DriveMountPoint("", table), "");

    // No label folder at all (a machine without udev) still answers the type.
    ASSERT_TRUE(GetVolumeInformation("sr0", label, fileSystem, table, folder.path() + "/none"));
    EXPECT_EQ(label, "");
    EXPECT_EQ(fileSystem, "iso9660");
}

TEST(SystemDrives, LiveProviderAnswersForEveryBlockDevice)
{
    const TDriveProvider drives = TDriveProvider::System();
    std::error_code error;
    // The error-code forms do not throw. On a machine without the class folder the loop ends at
    // once and just the check after it remains.
    for (fs::directory_iterator it(BlockClassFolder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        const uint32_t type = drives.DriveType(name);
        EXPECT_TRUE(type == DRIVE_CDROM || type == DRIVE_REMOVABLE || type == DRIVE_FIXED) << name;
        std::string label, fileSystem;
        const bool mounted = drives.VolumeInformation(name, label, fileSystem);
        // Volume information and mount point must agree: one succeeds exactly when the other is
        // not empty.
        EXPECT_EQ(mounted, !drives.MountPoint(name).empty()) << name;
        EXPECT_LE(label.size(), MaxVolumeLabelLength);
        EXPECT_LE(fileSystem.size(), MaxFileSystemNameLength);
    }
    EXPECT_EQ(drives.DriveType("no-such-device-here"), DRIVE_NO_ROOT_DIR);
}

} // namespace
