#pragma once
// Device-change broadcasts: the mount watcher (WinMountWatcher.h) tells the
// program's windows, with WM_DEVICECHANGE, that the file system of a drive
// was mounted or went. wParam is the event, lParam points to the broadcast
// record (valid while the handler runs). A volume record names its drive by
// kernel name (drives have names, not letters, on this system).

#include "WinDrives.h"
#include "WinMountTable.h"
#include "WinMessages.h"

#include <cstdint>
#include <string>
#include <vector>

// Events in the low 16 bits of wParam.
constexpr WPARAM DBT_DEVICEARRIVAL = 0x8000;
constexpr WPARAM DBT_DEVICEREMOVECOMPLETE = 0x8004;

// Device types of a broadcast record.
constexpr uint32_t DBT_DEVTYP_VOLUME = 2;

// Volume flag of a network file system.
constexpr uint16_t DBTF_NET = 2;

// What every broadcast record starts with.
struct DEV_BROADCAST_HDR
{
    uint32_t dbch_size = 0;
    uint32_t dbch_devicetype = 0;
    uint32_t dbch_reserved = 0;
};

// A volume: the drive's kernel name ("sr0", "sdb1"); a network file system
// carries its source ("server:/export") and DBTF_NET.
struct DEV_BROADCAST_VOLUME : DEV_BROADCAST_HDR
{
    std::string dbcv_drive;
    uint16_t dbcv_flags = 0;
};

// One change between two mount tables.
struct DeviceChange
{
    WPARAM Event = 0;
    std::string Drive;
    uint16_t Flags = 0;
};

// Whether the file system type is one of a network volume (nfs, cifs, sshfs,
// 9p and the like).
bool IsNetworkFileSystem(const std::string& fileSystem);

// The drive of a mount entry: the kernel name of a removable or optical
// device ("/dev/sdb1" -> "sdb1"), empty for every other source.
std::string MountedDriveName(const MountEntry& entry, const std::string& blockFolder);

// The volume changes from one table to the next: removals first, then
// arrivals, each in table order. A drive arrives when its first file system
// is mounted and goes when its last one is unmounted; a network file system
// arrives and goes with each of its mounts. Fixed disks, loop devices and
// virtual file systems (tmpfs, overlay, proc) are no volumes.
std::vector<DeviceChange> DeviceChangesBetween(const std::vector<MountEntry>& before,
                                               const std::vector<MountEntry>& after, const std::string& blockFolder);
