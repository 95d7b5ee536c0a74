#pragma once
// The OpenGL driver of a test process that makes a context on an X server:
// kept loaded until the process ends, for the leak check at its exit.

#include <dlfcn.h>

#include <fstream>
#include <string>

namespace devodirtest {

// Keeps every Mesa driver this process has loaded (dri/<name>_dri.so) loaded
// until it ends. Mesa unloads its driver when the X connection closes; a
// block the driver's one-time set-up keeps in its own data then looks
// leaked to the leak check at exit (Mesa 22.3.6-1+deb12u2), and no
// suppression can name it: the driver's code keeps no frame pointers, so
// the stack of the block ends at a frame of a module that is gone. Loaded,
// the driver's data holds the block and nothing is reported. Call it once
// a context was made, before the application ends.
inline void KeepOpenGlDriversLoaded()
{
    static const std::string Folder = "/dri/";
    static const std::string Ending = "_dri.so";
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        const size_t path = line.find('/');
        if (path == std::string::npos || line.find(Folder, path) == std::string::npos ||
            line.size() < Ending.size() || line.compare(line.size() - Ending.size(), Ending.size(), Ending) != 0)
            continue;
        // The handle is never closed: the driver stays for the process.
        ::dlopen(line.c_str() + path, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
}

} // namespace devodirtest
