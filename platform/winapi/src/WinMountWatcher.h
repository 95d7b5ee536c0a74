#pragma once
// Watches the mount table and tells the program's windows when a drive's
// file system is mounted or goes: WM_DEVICECHANGE with DBT_DEVICEARRIVAL or
// DBT_DEVICEREMOVECOMPLETE and a volume record (WinDeviceChange.h), sent to
// every window of this process. The kernel marks the table file with a
// priority event when it changes, so the watcher waits on that event in the
// GUI thread's event loop and never polls. Made and destroyed on the GUI
// thread; its descriptor is closed when it is destroyed.

#include "WinDeviceChange.h"
#include "WinDrives.h"
#include "WinMountTable.h"

#include <memory>
#include <string>
#include <vector>

class QSocketNotifier;

class MountWatcher
{
public:
    // The table file and the block-device class folder; tests stand in
    // files and trees of their own.
    struct Options
    {
        std::string MountTable = MountTableFile;
        std::string BlockFolder = BlockClassFolder;
    };

    // Reads the table once as the starting state (no broadcast) and starts
    // watching it. A table that cannot be opened is logged at WARN; the
    // watcher then watches nothing.
    explicit MountWatcher(Options options);
    MountWatcher();
    ~MountWatcher();

    MountWatcher(const MountWatcher&) = delete;
    MountWatcher& operator=(const MountWatcher&) = delete;

    // Whether the table file is open and its change event watched.
    bool Watching() const;

    // Reads the table again and broadcasts each volume change since the last
    // read; the changes, in the order broadcast.
    std::vector<DeviceChange> Reread();

private:
    Options m_options;
    std::vector<MountEntry> m_table;
    int m_descriptor = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
};
