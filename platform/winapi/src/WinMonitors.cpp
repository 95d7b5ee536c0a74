/*
 * Presents Qt's screens as monitor handles. A handle is the QScreen pointer itself, so there is no
 * table to maintain and nothing to free. GetMonitorInfoA looks the handle up in the current screen
 * list and reads only the screen found there, never the handle.
 */
#include "WinMonitors.h"

#include "WinError.h"

#include <QGuiApplication>
#include <QScreen>

#include <cerrno>

std::vector<HMONITOR> EnumDisplayMonitors()
{
    std::vector<HMONITOR> monitors;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return monitors;
    for (QScreen* screen : QGuiApplication::screens())
        monitors.push_back(reinterpret_cast<HMONITOR>(screen));
    return monitors;
}

bool GetMonitorInfoA(HMONITOR monitor, MonitorInfo& info)
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        SetLastErrorFromErrno(EINVAL);
        return false;
    }
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (qsizetype i = 0; i < screens.size(); ++i) {
        QScreen* screen = screens[i];
        if (reinterpret_cast<HMONITOR>(screen) != monitor)
            continue;
        const QRect whole = screen->geometry();
        const QRect work = screen->availableGeometry();
        // Right and bottom lie one past the last pixel: x 1920 with width 1280 gives 3200, where
        // QRect::right() would give 3199.
        info.rcMonitor = RECT{whole.x(), whole.y(), whole.x() + whole.width(), whole.y() + whole.height()};
        info.rcWork = RECT{work.x(), work.y(), work.x() + work.width(), work.y() + work.height()};
        info.dwFlags = screen == QGuiApplication::primaryScreen() ? MONITORINFOF_PRIMARY : 0u;
        info.szDevice = TQVString("\\\\.\\DISPLAY") + TQVString(static_cast<long long>(i + 1));
        info.screenName = screen->name().toStdString();
        return true;
    }
    SetLastErrorFromErrno(EINVAL);
    return false;
}
