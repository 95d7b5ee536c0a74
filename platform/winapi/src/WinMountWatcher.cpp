/*
 * Turns changes of the mount table into WM_DEVICECHANGE messages. The constructor keeps a first
 * reading in m_table and hands an open descriptor to a Qt notifier; an event on it runs Reread(),
 * which compares a fresh reading with m_table, stores it and broadcasts the differences. The
 * descriptor is only waited on: readings go through ReadMountTable() by path.
 */
#include "WinMountWatcher.h"

#include "QVLog.h"
#include "WinWindows.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

MountWatcher::MountWatcher() : MountWatcher(Options{})
{
}

MountWatcher::MountWatcher(Options options) : m_options(std::move(options))
{
    m_table = ReadMountTable(m_options.MountTable);
    m_descriptor = ::open(m_options.MountTable.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_descriptor < 0) {
        QV_LOG(QV_LOG_WARN, "Mount table " << m_options.MountTable << " cannot be watched: " << std::strerror(errno));
        return;
    }
    // A change of the table shows as a priority event on its descriptor.
    m_notifier = std::make_unique<QSocketNotifier>(m_descriptor, QSocketNotifier::Exception);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { Reread(); });
}

MountWatcher::~MountWatcher()
{
    // The notifier goes first, as it must not watch a descriptor that is already closed.
    m_notifier.reset();
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

bool MountWatcher::Watching() const
{
    return m_notifier != nullptr && m_notifier->isEnabled();
}

std::vector<DeviceChange> MountWatcher::Reread()
{
    std::vector<MountEntry> table = ReadMountTable(m_options.MountTable);
    std::vector<DeviceChange> changes = DeviceChangesBetween(m_table, table, m_options.BlockFolder);
    // Stored before the broadcast: a window procedure that leads back into Reread() then compares
    // with the new state and does not announce the same change twice.
    m_table = std::move(table);
    for (const DeviceChange& change : changes) {
        DEV_BROADCAST_VOLUME record;
        record.dbch_size = sizeof(record);
        record.dbch_devicetype = DBT_DEVTYP_VOLUME;
        record.dbcv_drive = change.Drive;
        record.dbcv_flags = change.Flags;
        QV_LOG(QV_LOG_TRACE, "Device change " << change.Event << " of " << change.Drive);
        BroadcastToOwnWindows(WM_DEVICECHANGE, change.Event, reinterpret_cast<LPARAM>(&record));
    }
    return changes;
}
