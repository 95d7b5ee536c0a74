#include "WebEngineModule.h"

#include "LazyModule.h"
#include "QVLog.h"
#include "TCppWebBrowser.h"

#include <QCoreApplication>
#include <QOpenGLContext>

#include <memory>

// Qt GUI exports the setter of its global share context, the one Qt WebEngine
// itself uses to make the context late, but declares it in no public header.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
QT_END_NAMESPACE

const char* const WebEngineModuleName = "libdevodir_webengine.so";

namespace {

using MakeViewEntry = WebBrowserView* (*)(TCppWebBrowser*);

// Qt WebEngine cannot be unloaded: the module stays until the process ends.
// WebEngine's libraries set up locale state as they are loaded; the module
// keeps the locale the program chose at its start.
LazyModule& engineModule()
{
    static LazyModule module("web engine", WebEngineModuleName, "DevodirMakeWebEngineView");
    return module;
}

// The context every OpenGL context of the web engine shares with. The
// application would make it when it is made, but on an X server that loads
// the OpenGL driver and costs the start far more than anything else the
// application does; so it is made here, before the engine is loaded, as the
// engine asks to find it. It is freed as the application ends.
std::unique_ptr<QOpenGLContext>& shareContext()
{
    static std::unique_ptr<QOpenGLContext> context;
    return context;
}

void makeShareContextOnce()
{
    if (QOpenGLContext::globalShareContext() != nullptr || QCoreApplication::instance() == nullptr)
        return;
    auto context = std::make_unique<QOpenGLContext>();
    context->setFormat(QSurfaceFormat::defaultFormat());
    if (!context->create())
        QV_LOG(QV_LOG_WARN, "No OpenGL context for the web engine to share: its pages are drawn without OpenGL");
    qt_gl_set_global_share_context(context.get());
    shareContext() = std::move(context);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    qAddPostRoutine([] {
        if (QOpenGLContext::globalShareContext() == shareContext().get())
            qt_gl_set_global_share_context(nullptr);
        shareContext().reset();
    });
}

} // namespace

void InstallWebEngineModule(const TQVString& path)
{
    // A module loaded already stays the engine; else the new path is tried.
    engineModule().setPath(path);
    SetWebBrowserViewMaker([](TCppWebBrowser& control) -> std::unique_ptr<WebBrowserView> {
        if (!engineModule().loaded())
            makeShareContextOnce();
        const auto makeView = engineModule().entryAs<MakeViewEntry>();
        return std::unique_ptr<WebBrowserView>(makeView != nullptr ? makeView(&control) : nullptr);
    });
}

bool WebEngineModuleLoaded()
{
    return engineModule().loaded();
}
