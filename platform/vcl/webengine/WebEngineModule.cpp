#include "WebEngineModule.h"

#include "LazyModule.h"
#include "TCppWebBrowser.h"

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

} // namespace

void InstallWebEngineModule(const TQVString& path)
{
    // A module loaded already stays the engine; else the new path is tried.
    engineModule().setPath(path);
    SetWebBrowserViewMaker([](TCppWebBrowser& control) -> std::unique_ptr<WebBrowserView> {
        const auto makeView = engineModule().entryAs<MakeViewEntry>();
        return std::unique_ptr<WebBrowserView>(makeView != nullptr ? makeView(&control) : nullptr);
    });
}

bool WebEngineModuleLoaded()
{
    return engineModule().loaded();
}
