#pragma once
// The test process's application object (offscreen), made on first use and
// kept until the process ends: the controller form is a widget, so every
// test of this program shares the one class library application.

#include "TApplication.h"
#include "WinGuiThread.h"

#include <cstdlib>

namespace integrationtest {

inline TApplication& application()
{
    if (Application == nullptr) {
        if (std::getenv("QT_QPA_PLATFORM") == nullptr)
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "app_integration_tests";
        static char* argv[] = {name, nullptr};
        new TApplication(argc, argv);
        AttachGuiThread();
    }
    return *Application;
}

} // namespace integrationtest
