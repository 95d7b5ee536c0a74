#include "TestSettingsSupport.h"

#include "TApplication.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

void EnsureSettingsTestApplication()
{
    if (Application != nullptr)
        return;
    static int argc = 1;
    static char arg0[] = "app_shell_tests";
    static char* argv[] = {arg0, nullptr};
    // Lives until the process ends, as the program's does: destroyed by the
    // exit handlers it would tear down windows after Qt's own thread data.
    new TApplication(argc, argv);
}


