// A module for the tests of LazyModule: one entry, and a constructor that
// sets the process locale while the module is loaded, as some libraries do.

#include <clocale>
#include <cstring>

namespace {

// The locale the constructor set, empty when it could not set one.
char g_localeSet[64] = "";

__attribute__((constructor)) void SetLocaleWhileLoaded()
{
    if (const char* set = std::setlocale(LC_ALL, "C.UTF-8"); set != nullptr)
        std::strncpy(g_localeSet, set, sizeof g_localeSet - 1);
}

} // namespace

extern "C" __attribute__((visibility("default"))) const char* LazyTestModuleLocale()
{
    return g_localeSet;
}
