#include "WebEngineModule.h"

#include "QVLog.h"
#include "TCppWebBrowser.h"

#include <dlfcn.h>

#include <clocale>
#include <string>

const char* const WebEngineModuleName = "libdevodir_webengine.so";

namespace {

using MakeViewEntry = WebBrowserView* (*)(TCppWebBrowser*);

struct WebEngineModuleState
{
    TQVString path;
    bool tried = false;
    void* handle = nullptr;
    MakeViewEntry makeView = nullptr;
};

WebEngineModuleState& ModuleState()
{
    static WebEngineModuleState state;
    return state;
}

MakeViewEntry LoadModuleOnce(WebEngineModuleState& state)
{
    if (state.tried)
        return state.makeView;
    state.tried = true;
    // WebEngine's libraries set up locale state as they are loaded; the
    // program's conversions keep the locale it chose at its start.
    const char* current = std::setlocale(LC_ALL, nullptr);
    const std::string before = current != nullptr ? current : "";
    // Qt WebEngine cannot be unloaded: the module stays until the process ends.
    state.handle = ::dlopen(state.path.c_str(), RTLD_NOW | RTLD_LOCAL);
    const char* error = state.handle == nullptr ? ::dlerror() : nullptr;
    if (!before.empty())
        std::setlocale(LC_ALL, before.c_str());
    if (state.handle == nullptr) {
        QV_LOG(QV_LOG_ERROR, "Cannot load the web engine " << state.path << ": " << (error != nullptr ? error : "?"));
        return nullptr;
    }
    state.makeView = reinterpret_cast<MakeViewEntry>(::dlsym(state.handle, "DevodirMakeWebEngineView"));
    if (state.makeView == nullptr)
        QV_LOG(QV_LOG_ERROR, "The web engine " << state.path << " has no entry DevodirMakeWebEngineView");
    return state.makeView;
}

} // namespace

void InstallWebEngineModule(const TQVString& path)
{
    WebEngineModuleState& state = ModuleState();
    // A module loaded already stays the engine; else the new path is tried.
    if (state.handle == nullptr) {
        state.path = path;
        state.tried = false;
    }
    SetWebBrowserViewMaker([](TCppWebBrowser& control) -> std::unique_ptr<WebBrowserView> {
        const MakeViewEntry makeView = LoadModuleOnce(ModuleState());
        return std::unique_ptr<WebBrowserView>(makeView != nullptr ? makeView(&control) : nullptr);
    });
}

bool WebEngineModuleLoaded()
{
    return ModuleState().handle != nullptr;
}
