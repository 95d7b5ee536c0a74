#pragma once
// What the monitor set-up tests share: the application object of the test
// process (offscreen) and screens to hand the dialog; for the tool form
// tests, a stand-in viewer frame and the place of a window in the stacking
// order.

#include "DevodirTestSupport.h"
#include "SettingsMonitorRecord.h"
#include "TApplication.h"
#include "TForm.h"
#include "TNEWDATAFORM.h"
#include "WinGuiThread.h"
#include "WinWidgetWindow.h"
#include "WinWindows.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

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

// Events and the messages sent to the GUI thread, until both are done.
inline void settleWithSentMessages()
{
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents();
        ServeSentMessages();
    }
}

// Where a window stands in the stacking order, 0 at the top.
inline size_t zPlace(HWND window)
{
    std::vector<HWND> order;
    EnumWindows([&](HWND w) {
        order.push_back(w);
        return true;
    });
    return static_cast<size_t>(std::find(order.begin(), order.end(), window) - order.begin());
}

// A shown window of the viewer frames' class (300 x 200) that tool forms are
// to stand above, with the program's controller over a configuration folder
// of its own.
struct ViewerFrameStage {
    ViewerFrameStage() : configEnv("KV_CFG_PATH", config.path())
    {
        controller = std::make_unique<TNEWDATAFORM>();
        frameForm.resize(300, 200);
        frame = RegisterWidgetWindow(&frameForm, "TMonitorFormular", [](UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
        frameForm.Show();
        settleWithSentMessages();
    }

    // The application exists before the frame's widget is made (first member).
    TApplication& app = application();
    devodirtest::TempFolder config;
    devodirtest::ScopedEnv configEnv;
    std::unique_ptr<TNEWDATAFORM> controller;
    TForm frameForm;
    HWND frame = nullptr;
};

} // namespace setuptest
