// Entry of the Devodir workstation: the process entry of the application
// shell does everything and ends the process itself.
#include "ProcessEntry.h"
#include "WebEngineBrowserView.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    // The report window's web engine shares its OpenGL contexts with the
    // application's: this must be said before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    InstallWebEngineBrowser();
    WinMain(argc, argv);
}
