/*
 * Answers questions about drives, given by kernel name, from a folder of block devices, a mount
 * table and a folder of label links. The functions take these sources as arguments, and
 * TDriveProvider::System binds them to the system's own mount table and the default folders.
 * Functions that look a name up refuse one that is not a plain folder name first. File system
 * errors are taken as error codes and lead to an empty or fallback answer.
 */
#include "WinDrives.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace {

// The first line of a small sysfs file, empty when it cannot be read.
std::string ReadSysValue(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::string value;
    if (in)
        std::getline(in, value);
    return value;
}

// A by-label link name: udev writes bytes outside the safe set as "\xHH".
std::string DecodeLabelLinkName(const std::string& name)
{
    std::string text;
    const auto hex = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    };
    for (size_t i = 0; i < name.size(); ++i) {
        // The bound makes sure both hex digits exist, so a cut-off escape at the end is copied as
        // it stands. "MY\x20DISK" becomes "MY DISK".
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' && hex(name[i + 2]) && hex(name[i + 3])) {
            text += static_cast<char>(std::stoi(name.substr(i + 2, 2), nullptr, 16));
            // Together with the loop's own step this passes the four characters of the escape.
            i += 3;
            continue;
        }
        text += name[i];
    }
    return text;
}

// The name is appended to a folder path, so it must be a single component: "sdb1" passes, while
// "mapper/data" or ".." would lead elsewhere.
bool PlainDriveName(const std::string& drive)
{
    return !drive.empty() && drive != "." && drive != ".." && drive.find('/') == std::string::npos;
}

} // namespace

uint32_t GetDriveType(const std::string& drive, const std::string& blockFolder)
{
    if (!PlainDriveName(drive))
        return DRIVE_NO_ROOT_DIR;
    std::error_code error;
    const std::filesystem::path device = std::filesystem::path(blockFolder) / drive;
    if (!std::filesystem::exists(device, error))
        return DRIVE_NO_ROOT_DIR;
    // Decided by name before the removable flag is read, so an optical drive is reported as
    // DRIVE_CDROM whatever its flag says.
    if (drive.rfind("sr", 0) == 0)
        return DRIVE_CDROM;
    // A partition carries no removable flag of its own; its disk is the folder
    // that holds the partition's (link-resolved) folder.
    std::string removable = ReadSysValue(device / "removable");
    if (removable.empty()) {
        // For "sdb1" the resolved folder ends in "sdb/sdb1", so its parent is the disk's folder,
        // which has the flag.
        const std::filesystem::path real = std::filesystem::canonical(device, error);
        if (!error)
            removable = ReadSysValue(real.parent_path() / "removable");
    }
    // A flag that could not be read is empty and counts as fixed.
    return removable == "1" ? DRIVE_REMOVABLE : DRIVE_FIXED;
}

std::string DriveMountPoint(const std::string& drive, const std::vector<MountEntry>& table)
{
    if (!PlainDriveName(drive))
        return {};
    const std::string source = "/dev/" + drive;
    // The first entry in table order wins when a drive is mounted in several places.
    for (const MountEntry& entry : table)
        if (entry.Source == source)
            return entry.MountPoint;
    return {};
}

bool GetVolumeInformation(const std::string& drive, std::string& label, std::string& fileSystem,
                          const std::vector<MountEntry>& table, const std::string& labelFolder)
{
    // Cleared before any check, so a false return leaves no values from an earlier call.
    label.clear();
    fileSystem.clear();
    if (!PlainDriveName(drive))
        return false;
    const std::string source = "/dev/" + drive;
    const MountEntry* mounted = nullptr;
    for (const MountEntry& entry : table)
        if (entry.Source == source) {
            mounted = &entry;
            break;
        }
    if (!mounted)
        return false;
    fileSystem = mounted->FileSystem.substr(0, MaxFileSystemNameLength);

    std::error_code error;
    for (std::filesystem::directory_iterator it(labelFolder, error), end; !error && it != end; it.increment(error)) {
        std::error_code linkError;
        if (!it->is_symlink(linkError))
            continue;
        const std::filesystem::path target = std::filesystem::read_symlink(it->path(), linkError);
        if (linkError)
            continue;
        // Worked out on the text alone: a link in "/dev/disk/by-label" to "../../sdb1" gives
        // "/dev/sdb1". An absolute target replaces the link's folder. Only the last component is
        // compared with the drive.
        const std::filesystem::path resolved = (it->path().parent_path() / target).lexically_normal();
        if (resolved.filename().string() == drive) {
            label = DecodeLabelLinkName(it->path().filename().string()).substr(0, MaxVolumeLabelLength);
            break;
        }
    }
    // A mounted drive without a matching link still succeeds, with an empty label.
    return true;
}

std::vector<std::string> GetLogicalDriveStrings(const std::string& blockFolder)
{
    std::vector<std::string> drives;
    std::error_code error;
    for (std::filesystem::directory_iterator it(blockFolder, error), end; !error && it != end; it.increment(error))
        drives.push_back(it->path().filename().string());
    // A directory is listed in no fixed order. The sort compares characters, so "sda10" comes
    // before "sda2".
    std::sort(drives.begin(), drives.end());
    return drives;
}

std::string WholeDiskOf(const std::string& drive, const std::string& blockFolder)
{
    if (!PlainDriveName(drive))
        return {};
    // A partition's folder lies in its disk's folder, and the disk is a block
    // device itself.
    std::error_code error;
    const std::filesystem::path real = std::filesystem::canonical(std::filesystem::path(blockFolder) / drive, error);
    // A drive that cannot be resolved is answered with its own name, as a whole disk is.
    if (error)
        return drive;
    // For "block/sdb/sdb1" the parent is "sdb", which the block folder lists, so that is the disk.
    // For "block/sdb" it is "block", which is no device there, and the drive's own name is
    // returned.
    const std::string parent = real.parent_path().filename().string();
    if (PlainDriveName(parent) && std::filesystem::exists(std::filesystem::path(blockFolder) / parent, error))
        return parent;
    return drive;
}

bool IsFloppyDrive(const std::string& drive)
{
    // The size check keeps the third character in range: "fd0" passes, "fd" and "fdx" do not.
    return drive.size() > 2 && drive.compare(0, 2, "fd") == 0 && drive[2] >= '0' && drive[2] <= '9';
}

TDriveProvider TDriveProvider::System()
{
    TDriveProvider provider;
    provider.DriveType = [](const std::string& drive) { return GetDriveType(drive); };
    provider.VolumeInformation = [](const std::string& drive, std::string& label, std::string& fileSystem) {
        // The mount table is read anew at each call, so the answer follows mounts made since the
        // provider was created.
        return GetVolumeInformation(drive, label, fileSystem, ReadMountTable());
    };
    provider.MountPoint = [](const std::string& drive) { return DriveMountPoint(drive, ReadMountTable()); };
    provider.LogicalDriveStrings = [] { return GetLogicalDriveStrings(); };
    provider.WholeDisk = [](const std::string& drive) { return WholeDiskOf(drive); };
    return provider;
}
