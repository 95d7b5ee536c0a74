#pragma once
// What the link ownership tests share: a runtime folder of this test program
// of its own (instances count one another through it, so test programs
// running beside it are not counted) and the application object.

#include "TApplication.h"
#include "WinGuiThread.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include <stdlib.h>

namespace linktest {

// Made before the tests run, removed when the test program ends.
struct OwnRuntimeFolder {
    OwnRuntimeFolder()
    {
        std::string folder = (std::filesystem::temp_directory_path() / "devodir-link-runtime-XXXXXX").string();
        if (::mkdtemp(folder.data()) == nullptr)
            return;
        path = folder;
        ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    }
    ~OwnRuntimeFolder()
    {
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};
inline const OwnRuntimeFolder RuntimeFolder;

inline TApplication& application()
{
    if (Application == nullptr) {
        if (std::getenv("QT_QPA_PLATFORM") == nullptr)
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "app_events_tests";
        static char* argv[] = {name, nullptr};
        new TApplication(argc, argv);
        AttachGuiThread();
    }
    return *Application;
}

} // namespace linktest
