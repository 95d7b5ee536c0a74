// Entry of the Devodir workstation: the process entry of the application
// shell does everything and ends the process itself.
#include "ProcessEntry.h"
#include "ProgramClock.h"
#include "QVEnvironment.h"
#include "WebEngineModule.h"

#include <malloc.h>

int main(int argc, char** argv)
{
    // The start-up's times count from here, not from the start of a script
    // that ran in this process before it became the program.
    MarkProgramStart();
    // Pictures of a window's size (skin backgrounds, tiles, the windows'
    // backing stores, their blends and copies) are made and dropped many
    // times while the program starts and paints. The C library would give
    // each one back to the system and take fresh memory for the next, whose
    // first write costs far more than the write itself (milliseconds a
    // megabyte on a virtual machine). Kept in the heap, a dropped picture's
    // memory serves the next one already mapped.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
    // The report window's web engine shares its OpenGL contexts with one the
    // engine's module makes when the first page is shown. Asked for here
    // (Qt::AA_ShareOpenGLContexts before the application object), the
    // application would make that context itself and load the OpenGL driver
    // into every start, pages or not.
    TQVString folder = GetExeDir();
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    InstallWebEngineModule(folder + WebEngineModuleName);
    WinMain(argc, argv);
}
