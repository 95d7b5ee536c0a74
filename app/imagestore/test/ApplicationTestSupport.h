#pragma once
// The application object of the tests that need one (a window, a painter's
// fonts, the GUI thread's messages), made at the first call and kept until
// the process ends, as the program's is; the archive's private elements are
// known to the data dictionary from then on.

#include "DevodirTestSupport.h"
#include "QVDataDictionary.h"
#include "TApplication.h"
#include "WinGuiThread.h"

#include <cstdlib>

namespace readingtest {

inline TApplication& application()
{
    if (Application == nullptr) {
        if (std::getenv("QT_QPA_PLATFORM") == nullptr)
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "app_imagestore_tests";
        static char* argv[] = {name, nullptr};
        new TApplication(argc, argv);   // lives until the process ends, as the program's does
        AttachGuiThread();
        // The archive's private elements of the image rows.
        QVLoadDataDictionary((devodirtest::dataFolder() / "program" / "private.dic").string());
    }
    return *Application;
}

} // namespace readingtest
