#pragma once
// What the web portal window's tests share: one full HD first monitor, and a
// click on the window's tabs.

#include "SettingsGlobals.h"
#include "TElPageControl.h"

#include <QApplication>
#include <QMouseEvent>

#include <memory>

namespace webportaltest {

// The monitor table holds one 1920 x 1080 monitor.
inline void oneFullHdMonitor()
{
    for (auto& record : MonitorTable)
        record.reset();
    MonitorTable[0] = std::make_unique<MonitorRecord>();
    MonitorTable[0]->Width = 1920;
    MonitorTable[0]->Height = 1080;
    MonitorTable[0]->Right = 1920;
    MonitorTable[0]->Bottom = 1080;
    MonitorTable[0]->Used = true;
    MonitorCount = 1;
}

// A press and release of the left button at the point of the page control.
inline void clickTabs(TElPageControl* control, QPoint at)
{
    const QPointF local(at);
    const QPointF global(control->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(control, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(control, &release);
}

} // namespace webportaltest
