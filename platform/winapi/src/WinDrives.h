#pragma once
// Drives: block devices with mount points. A drive's name is the kernel name
// of its device ("sr0", "sdb1"); its root is its current mount point. The
// type comes from /sys (an "sr" device is a CD-ROM, a device or the disk of
// a partition marked removable is removable, any other is fixed); label and
// file system come from the mount table and the label links under
// /dev/disk/by-label. The folders are parameters so that tests can stand in
// their own trees; callers that need other answers replace the whole
// provider (`TDriveProvider`).

#include "WinMountTable.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

constexpr uint32_t DRIVE_UNKNOWN = 0;
constexpr uint32_t DRIVE_NO_ROOT_DIR = 1;
constexpr uint32_t DRIVE_REMOVABLE = 2;
constexpr uint32_t DRIVE_FIXED = 3;
constexpr uint32_t DRIVE_REMOTE = 4;
constexpr uint32_t DRIVE_CDROM = 5;
constexpr uint32_t DRIVE_RAMDISK = 6;

// The longest volume label and file system name a volume query hands back.
constexpr size_t MaxVolumeLabelLength = 255;
constexpr size_t MaxFileSystemNameLength = 36;

inline constexpr const char* BlockClassFolder = "/sys/class/block";
inline constexpr const char* LabelLinkFolder = "/dev/disk/by-label";

// The type of the drive: DRIVE_NO_ROOT_DIR for a name that is empty, holds a
// "/" or names no block device.
uint32_t GetDriveType(const std::string& drive, const std::string& blockFolder = BlockClassFolder);

// Every block device of the machine (mounted or not), in name order; empty
// when the folder cannot be read.
std::vector<std::string> GetLogicalDriveStrings(const std::string& blockFolder = BlockClassFolder);

// The whole disk of a drive: the disk that holds a partition ("sdb1" ->
// "sdb"), else the drive itself; empty for a name that is empty or holds "/".
std::string WholeDiskOf(const std::string& drive, const std::string& blockFolder = BlockClassFolder);

// Floppy drives ("fd0") are never reported as media.
bool IsFloppyDrive(const std::string& drive);

// The mount point of the drive's device ("/dev/" + name) in the table, the
// first mount of it; empty when it is not mounted.
std::string DriveMountPoint(const std::string& drive, const std::vector<MountEntry>& table);

// The label and file system type of the file system mounted from the drive,
// cut to their longest lengths. False, both empty, when nothing of the drive
// is mounted; the label alone is empty when the file system has none.
bool GetVolumeInformation(const std::string& drive, std::string& label, std::string& fileSystem,
                          const std::vector<MountEntry>& table, const std::string& labelFolder = LabelLinkFolder);

// The drive questions the navigator asks, each replaceable on its own. The
// default answers are the functions above over the live system.
struct TDriveProvider
{
    std::function<uint32_t(const std::string& drive)> DriveType;
    std::function<bool(const std::string& drive, std::string& label, std::string& fileSystem)> VolumeInformation;
    std::function<std::string(const std::string& drive)> MountPoint;
    // Every drive, mounted or not.
    std::function<std::vector<std::string>()> LogicalDriveStrings;
    std::function<std::string(const std::string& drive)> WholeDisk;

    // The provider of the live system: every question reads the mount table
    // anew, as a medium may come and go between two of them.
    static TDriveProvider System();
};
