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
    // A million rows' small pieces freed at once (beside the window, by a
    // worker) would wait in the heap's fast lists until the next large
    // request sorts them all in one go, with the heap locked: the window's
    // thread stood a third of a second for it, or waited on the lock. Freed
    // small pieces join their neighbours as they are freed instead.
    mallopt(M_MXFAST, 0);
    // Every thread that allocates would get a heap of its own (up to eight
    // per core), and each keeps the free top of its heap under the high
    // threshold above, which only the main heap can be made to give back
    // later: the picture workers of an import kept several megabytes each
    // long after they were done. The workers share one heap beside the
    // main one instead; their large blocks are mapped for themselves
    // (GlobalAlloc) and never wait on it.
    mallopt(M_ARENA_MAX, 2);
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
