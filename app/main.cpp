// Entry of the Devodir workstation: the process entry of the application
// shell does everything and ends the process itself.
#include "ProcessEntry.h"
#include "QVEnvironment.h"
#include "WebEngineModule.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    // The report window's web engine shares its OpenGL contexts with the
    // application's: this must be said before the application object exists,
    // though the engine itself is loaded only with the first page shown.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    TQVString folder = GetExeDir();
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    InstallWebEngineModule(folder + WebEngineModuleName);
    WinMain(argc, argv);
}
