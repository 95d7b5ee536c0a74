#include "TestSettingsSupport.h"

#include "TApplication.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>

void EnsureSettingsTestApplication()
{
    if (Application != nullptr)
        return;
    static int argc = 1;
    static char arg0[] = "app_shell_tests";
    static char* argv[] = {arg0, nullptr};
    // Lives until the test process ends.
    static std::unique_ptr<TApplication> application = std::make_unique<TApplication>(argc, argv);
}


