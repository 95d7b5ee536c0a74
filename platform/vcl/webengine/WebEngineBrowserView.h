#pragma once
// The engine of the web browser control: Qt WebEngine's view with a page
// and a profile of its own (in memory only). Its own library, linked only by
// what shows pages (the screen tests): WebEngine's libraries set up state of
// their own as they are loaded. The program loads the same code as a module
// when its first page is shown (WebEngineModule.h).

#include <memory>

class TCppWebBrowser;
class WebBrowserView;

// A WebEngine view for a control.
std::unique_ptr<WebBrowserView> MakeWebEngineBrowserView(TCppWebBrowser& control);

// The module's entry: the same view, owned by the caller; null without a control.
extern "C" __attribute__((visibility("default"))) WebBrowserView* DevodirMakeWebEngineView(TCppWebBrowser* control);

// Makes every control's engine a WebEngine view from now on (before any
// page is shown).
void InstallWebEngineBrowser();
