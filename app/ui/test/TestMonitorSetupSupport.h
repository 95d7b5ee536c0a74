#pragma once
// What the monitor set-up tests share: the application object of the test
// process (offscreen) and screens to hand the dialog.

#include "SettingsMonitorRecord.h"
#include "TApplication.h"
#include "WinGuiThread.h"

#include <QCoreApplication>

#include <cstdlib>

namespace setuptest {

inline TApplication& application()
{
    if (Application == nullptr) {
        if (std::getenv("QT_QPA_PLATFORM") == nullptr)
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "app_ui_tests";
        static char* argv[] = {name, nullptr};
        new TApplication(argc, argv);
        AttachGuiThread();
    }
    return *Application;
}

inline MonitorRecord Screen(int32_t left, int32_t top, int32_t width, int32_t height)
{
    MonitorRecord s;
    s.Left = left;
    s.Top = top;
    s.Width = width;
    s.Height = height;
    s.Right = left + width;
    s.Bottom = top + height;
    return s;
}

inline void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace setuptest
