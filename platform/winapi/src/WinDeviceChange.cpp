/*
 * Compares two mount tables and reports which volumes went and which came. Each table is first
 * reduced to a list of volumes with unique keys, and a key found in only one of the lists becomes
 * a change. GetDriveType decides, through the block folder, which "/dev/" sources count as drives.
 */
#include "WinDeviceChange.h"

#include <algorithm>
#include <set>
#include <utility>

bool IsNetworkFileSystem(const std::string& fileSystem)
{
    static const std::set<std::string> network = {
        "nfs",        "nfs4",          "cifs",     "smb3",  "smbfs", "sshfs", "fuse.sshfs", "9p",
        "afs",        "ceph",          "glusterfs", "fuse.glusterfs", "ncpfs", "coda", "davfs",
        "fuse.davfs2", "fuse.rclone", "lustre",
    };
    return network.count(fileSystem) != 0;
}

std::string MountedDriveName(const MountEntry& entry, const std::string& blockFolder)
{
    static const std::string devicePrefix = "/dev/";
    // Searching backwards from position 0 tests only the start of the string: "/dev/sdb1" goes on
    // as "sdb1", "tmpfs" ends here.
    if (entry.Source.rfind(devicePrefix, 0) != 0)
        return {};
    const std::string name = entry.Source.substr(devicePrefix.size());
    const uint32_t type = GetDriveType(name, blockFolder);
    return type == DRIVE_CDROM || type == DRIVE_REMOVABLE ? name : std::string();
}

std::vector<DeviceChange> DeviceChangesBetween(const std::vector<MountEntry>& before,
                                               const std::vector<MountEntry>& after, const std::string& blockFolder)
{
    // The volumes of a table in its order, each once: drives by name, network
    // file systems by source and mount point.
    struct Volume
    {
        // Key decides whether two entries are the same volume; Drive is the name the change
        // carries.
        std::string Key;
        std::string Drive;
        uint16_t Flags = 0;
    };
    const auto volumesOf = [&blockFolder](const std::vector<MountEntry>& table) {
        std::vector<Volume> volumes;
        std::set<std::string> seen;
        for (const MountEntry& entry : table) {
            Volume volume;
            if (IsNetworkFileSystem(entry.FileSystem)) {
                // The mount point is part of the key, so one export mounted in two places is two
                // volumes. The "net " and "drive " prefixes keep the two kinds of key apart.
                volume = {"net " + entry.Source + " " + entry.MountPoint, entry.Source, DBTF_NET};
            } else {
                const std::string drive = MountedDriveName(entry, blockFolder);
                if (drive.empty())
                    continue;
                volume = {"drive " + drive, drive, 0};
            }
            // A drive mounted in two places gives the same key twice and is kept once, so
            // unmounting one of them reports no change.
            if (seen.insert(volume.Key).second)
                volumes.push_back(std::move(volume));
        }
        return volumes;
    };
    const std::vector<Volume> old = volumesOf(before);
    const std::vector<Volume> now = volumesOf(after);
    const auto holds = [](const std::vector<Volume>& volumes, const std::string& key) {
        return std::any_of(volumes.begin(), volumes.end(), [&key](const Volume& v) { return v.Key == key; });
    };

    // With sdb1 only in the old table and sr0 only in the new one, the result is the removal of
    // sdb1, then the arrival of sr0.
    std::vector<DeviceChange> changes;
    for (const Volume& volume : old)
        if (!holds(now, volume.Key))
            changes.push_back({DBT_DEVICEREMOVECOMPLETE, volume.Drive, volume.Flags});
    for (const Volume& volume : now)
        if (!holds(old, volume.Key))
            changes.push_back({DBT_DEVICEARRIVAL, volume.Drive, volume.Flags});
    return changes;
}
